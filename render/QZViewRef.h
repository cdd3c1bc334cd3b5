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
    explicit QZViewRef(QZView* view) : m_view(view) {
        if (m_view != nullptr) m_view->AddRef();
    }
    // Takes over a reference the caller holds (a new view's first reference).
    static QZViewRef Adopt(QZView* view) {
        QZViewRef ref;
        ref.m_view = view;
        return ref;
    }
    QZViewRef(const QZViewRef& other) : QZViewRef(other.m_view) {}
    QZViewRef(QZViewRef&& other) noexcept : m_view(std::exchange(other.m_view, nullptr)) {}
    ~QZViewRef() { Reset(); }
    QZViewRef& operator=(QZViewRef other) noexcept {
        std::swap(m_view, other.m_view);
        return *this;
    }

    void Reset() {
        if (m_view != nullptr) std::exchange(m_view, nullptr)->Release();
    }
    QZView* get() const { return m_view; }
    QZView* operator->() const { return m_view; }
    explicit operator bool() const { return m_view != nullptr; }
    bool operator==(const QZView* view) const { return m_view == view; }

private:
    QZView* m_view = nullptr;
};
