// QZWindow: the render pipeline.
#include <QPainter>
#include <algorithm>

#include "core/ZebLog.h"
#include "render/QZContainerView.h"
#include "render/QZWindow.h"
#include "render/ZebDrawingLimits.h"

QPoint QZWindow::GetOrigin() { return GetWindowRect().topLeft(); }

QSize QZWindow::GetContentSize() {
    if (m_root == nullptr) return QSize(0, 0);
    int width = 0;
    int height = 0;
    for (QZView* view : m_root->GetSubviews()) {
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
    if (m_root != nullptr) m_root->UpdateLayoutTree();
    m_dirty = false;
    m_contentRect = QRect(QPoint(0, 0), size);
    // Nothing to show: the window keeps the image it has.
    if (size.width() <= 0 || size.height() <= 0 || m_root == nullptr || m_surface == nullptr) return;
    // Larger than any screen: the window keeps the image it has rather than allocate that much.
    if (!ZebIsDrawableSize(size)) return;
    // Two images take turns: the surface keeps the one presented last, and the other is drawn into
    // without a new allocation for every frame.
    QImage& image = m_renderImages[m_nextRenderImage];
    m_nextRenderImage ^= 1;
    if (image.size() != size) image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;  // no memory for the image: keep the previous one
    m_lastRenderedSize = size;
    // What no view draws stays fully transparent.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        m_root->DrawTree(painter);
    }
    if (!m_surface->Present(origin, image, m_opacity))
        ZebLogError("UpdateLayeredWindow returned FALSE but GetLastError indicated SUCCESS");
}
