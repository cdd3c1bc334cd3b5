#pragma once
// One counted reference to a view, released when the handle lets go of it. Windows keep the views
// they remember (hovered, pressed, drag target, tooltip, key focus) through these, so a handler that
// removes or releases such a view cannot leave the window with a dangling pointer.
#include <utility>

#include "render/QZView.h"

class QZViewRef {
public:
    QZViewRef() = default;
    // Adds a reference to the view (null allowed).
    explicit QZViewRef(QZView* view) : view_(view) {
        if (view_ != nullptr) view_->AddRef();
    }
    // Takes over a reference the caller holds (a new view's first reference).
    static QZViewRef Adopt(QZView* view) {
        QZViewRef ref;
        ref.view_ = view;
        return ref;
    }
    QZViewRef(const QZViewRef& other) : QZViewRef(other.view_) {}
    QZViewRef(QZViewRef&& other) noexcept : view_(std::exchange(other.view_, nullptr)) {}
    ~QZViewRef() { Reset(); }
    QZViewRef& operator=(QZViewRef other) noexcept {
        std::swap(view_, other.view_);
        return *this;
    }

    void Reset() {
        if (view_ != nullptr) std::exchange(view_, nullptr)->Release();
    }
    QZView* get() const { return view_; }
    QZView* operator->() const { return view_; }
    explicit operator bool() const { return view_ != nullptr; }
    bool operator==(const QZView* view) const { return view_ == view; }

private:
    QZView* view_ = nullptr;
};
