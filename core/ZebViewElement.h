#pragma once
// ZebViewElement: what the widget runtime needs of an image, text or text-area element beyond the
// element base - the window element whose widget window shows its view. The view elements derive
// from this; setting the window moves the view from the old window into the new one.
// Owned by the widget runtime.
// Thread: the user-interface thread.
#include "core/ZebObject.h"

class ZebWindowElement;

class ZebViewElement : public ZebObject {
public:
    ZebViewElement() = default;

    // The window element whose widget window holds the view, or null.
    virtual ZebWindowElement* GetParentWindow() const = 0;
    // Removes the view from its current window (if any) and adds it to the given one (if any).
    virtual void SetParentWindow(ZebWindowElement* window) = 0;
};
