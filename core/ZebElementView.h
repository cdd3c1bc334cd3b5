#pragma once
// ZebElementView: the view of an element as the widget core sees it - something counted that the
// element's window draws. The rendering layer's views implement it, so an element links to its
// view without naming the layer that draws it.
// Thread: the user-interface thread.

class ZebElementView {
public:
    ZebElementView(const ZebElementView&) = delete;
    ZebElementView& operator=(const ZebElementView&) = delete;

    virtual void AddRef() = 0;
    // Drops one reference; the last one destroys the view.
    virtual void Release() = 0;

protected:
    ZebElementView() = default;
    // Only Release destroys a view.
    virtual ~ZebElementView() = default;
};
