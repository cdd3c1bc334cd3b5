// QZWindow: the render pipeline.
#include <QPainter>
#include <algorithm>

#include "core/ZebLog.h"
#include "render/QZContainerView.h"
#include "render/QZWindow.h"

QPoint QZWindow::GetOrigin() { return GetWindowRect().topLeft(); }

QSize QZWindow::GetContentSize() {
    if (root_ == nullptr) return QSize(0, 0);
    int width = 0;
    int height = 0;
    for (QZView* view : root_->GetSubviews()) {
        view->UpdateLayout();
        const QRect frame = view->GetFrame();
        width = std::max(width, frame.x() + frame.width());
        height = std::max(height, frame.y() + frame.height());
    }
    return QSize(width, height);
}

void QZWindow::Render() {
    const QPoint origin = GetOrigin();
    const QSize size = GetContentSize();
    if (root_ != nullptr) root_->UpdateLayoutTree();
    dirty_ = false;
    contentRect_ = QRect(QPoint(0, 0), size);
    // Nothing to show: the window keeps the image it has.
    if (size.width() <= 0 || size.height() <= 0 || root_ == nullptr || surface_ == nullptr) return;
    // Two images take turns: the surface keeps the one presented last, and the other is drawn into
    // without a new allocation for every frame.
    QImage& image = renderImages_[nextRenderImage_];
    nextRenderImage_ ^= 1;
    if (image.size() != size) image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;  // no memory for the image: keep the previous one
    lastRenderedSize_ = size;
    // What no view draws stays fully transparent.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        root_->DrawTree(painter);
    }
    if (!surface_->Present(origin, image, opacity_))
        ZebLogError("UpdateLayeredWindow returned FALSE but GetLastError indicated SUCCESS");
}
