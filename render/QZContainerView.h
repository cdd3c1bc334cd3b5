#pragma once
// QZContainerView: a view with no owner and no window of its own that only groups subviews. Every
// window's root view is one; it draws nothing and is never hit. The start of a window drag reaches
// the root, and through it every view it groups (a text area takes its warning balloon away).
#include <vector>

#include "core/QZRef.h"
#include "render/QZView.h"

class QZContainerView final : public QZView {
public:
    QZContainerView() = default;

    void OnWindowDragStart() override {
        for (QZView* view : std::vector<QZView*>(GetSubviews())) {
            const QZRef<QZView> hold(view);
            view->OnWindowDragStart();
        }
    }

private:
    ~QZContainerView() override = default;
};
