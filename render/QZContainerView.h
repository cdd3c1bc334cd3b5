#pragma once
// QZContainerView: a view with no owner and no window of its own that only groups subviews. Every
// window's root view is one; it draws nothing and is never hit.
#include "render/QZView.h"

class QZContainerView final : public QZView {
public:
    QZContainerView() = default;

private:
    ~QZContainerView() override = default;
};
