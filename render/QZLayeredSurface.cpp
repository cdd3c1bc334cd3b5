#include "render/QZLayeredSurface.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/shape.h>
#include <QBackingStore>
#include <QEnterEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSurfaceFormat>
#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <xcb/xcb.h>

namespace {

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool HasShapeExtension(xcb_connection_t* connection) {
    if (connection == nullptr) return false;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    return shape != nullptr && shape->present;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

int ClampAlpha(int alpha) { return std::clamp(alpha, 0, 255); }

// The fixed part of a shape-rectangles request, with room for the big-request length field.
constexpr std::uint64_t kShapeRequestHeaderBytes = 20;

bool IsMouseInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::Enter:
        case QEvent::Leave:
            return true;
        default:
            return false;
    }
}

// Bit i set when pixel x + i (of the four from x) has alpha 0.
inline int ClearMask4(const QRgb* row, int x) {
#if defined(__SSE2__)
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i alpha = _mm_and_si128(pixels, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())));
#else
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (qAlpha(row[x + i]) == 0) mask |= 1 << i;
    return mask;
#endif
}

// Runs of pixels with alpha above 0 in one row, as (x, width) pairs. Four pixels at a time where
// they are all alike, since this runs over every pixel of every presented image.
void AlphaRuns(const QImage& image, int y, int width, std::vector<std::pair<int, int>>& runs) {
    runs.clear();
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < width) {
        while (x + 4 <= width && ClearMask4(row, x) == 0xF) x += 4;
        while (x < width && qAlpha(row[x]) == 0) ++x;
        const int start = x;
        while (x + 4 <= width && ClearMask4(row, x) == 0) x += 4;
        while (x < width && qAlpha(row[x]) != 0) ++x;
        if (x > start) runs.emplace_back(start, x - start);
    }
}

}  // namespace

QZLayeredSurface::QZLayeredSurface(Client& client) : m_client(&client) {
    setSurfaceType(QSurface::RasterSurface);
    QSurfaceFormat format;
    format.setAlphaBufferSize(8);
    setFormat(format);
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    create();
    m_store = std::make_unique<QBackingStore>(this);
    m_x11 = X11Connection();
    m_nativeShape = HasShapeExtension(m_x11);
    if (m_x11 != nullptr) {
        // A request longer than the server takes closes the connection, and the process with it.
        const std::uint64_t requestBytes =
            static_cast<std::uint64_t>(xcb_get_maximum_request_length(m_x11)) * 4;
        const std::uint64_t fit = requestBytes > kShapeRequestHeaderBytes
                                      ? (requestBytes - kShapeRequestHeaderBytes) / sizeof(xcb_rectangle_t)
                                      : 0;
        m_maxInputRects = static_cast<size_t>(std::min<std::uint64_t>(fit, m_maxInputRects));
    }
    SetSkipTaskbarHints();
}

QZLayeredSurface::~QZLayeredSurface() {
    m_store.reset();
    destroy();
}

bool QZLayeredSurface::Present(QPoint origin, const QImage& image, int constantAlpha) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return false;
    m_image = image.format() == QImage::Format_ARGB32_Premultiplied
                  ? image
                  : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_constantAlpha = ClampAlpha(constantAlpha);
    const QRect frame(origin, m_image.size());
    const bool moved = frame != m_frame;
    if (moved) ApplyGeometry(frame);
    ++m_presentCount;
    Compose();
    UpdateInputRegion();
    Flush();
    if (moved && m_client != nullptr) m_client->OnSurfaceGeometryChanged(m_frame);
    return true;
}

void QZLayeredSurface::SetConstantAlpha(int constantAlpha) {
    const int alpha = ClampAlpha(constantAlpha);
    if (alpha == m_constantAlpha) return;
    const bool zeroChanged = (alpha == 0) != (m_constantAlpha == 0);
    m_constantAlpha = alpha;
    Compose();
    if (zeroChanged) UpdateInputRegion();
    Flush();
}

void QZLayeredSurface::SetFrame(const QRect& frame) {
    if (frame == m_frame) return;
    const bool resized = frame.size() != m_frame.size();
    ApplyGeometry(frame);
    if (resized) {
        Compose();
        UpdateInputRegion();
        Flush();
    } else if (xcb_connection_t* connection = m_x11) {
        // A move alone sends no pixels; push the request out now so that moves made while no event
        // loop runs (animated moves, drags inside a synchronous step) reach the server at once.
        xcb_flush(connection);
    }
    if (m_client != nullptr) m_client->OnSurfaceGeometryChanged(m_frame);
}

void QZLayeredSurface::ApplyGeometry(const QRect& frame) {
    m_frame = frame;
    // The X server takes the new geometry later; m_frame answers for it meanwhile.
    QWindow::setGeometry(QRect(frame.topLeft(), frame.size().expandedTo(QSize(1, 1))));
}

void QZLayeredSurface::Compose() {
    const QSize size = m_frame.size();
    if (size.width() <= 0 || size.height() <= 0) {
        m_presented = QImage();
        return;
    }
    if (m_constantAlpha == 255 && m_image.size() == size) {
        m_presented = m_image;
        return;
    }
    m_presented = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_presented.fill(Qt::transparent);
    if (m_constantAlpha == 0 || m_image.isNull()) return;
    QPainter painter(&m_presented);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(m_constantAlpha / 255.0);
    painter.drawImage(0, 0, m_image);
}

void QZLayeredSurface::Flush() {
    if (!isVisible() || m_presented.isNull()) return;
    const QRect area(QPoint(0, 0), m_presented.size());
    if (m_store->size() != m_presented.size()) m_store->resize(m_presented.size());
    m_store->beginPaint(area);
    QPaintDevice* device = m_store->paintDevice();
    auto* target = dynamic_cast<QImage*>(device);
    if (target != nullptr && target->format() == m_presented.format() &&
        target->width() >= m_presented.width() && target->height() >= m_presented.height()) {
        // The usual case: the backing store is an image of the same format; copy the rows as they are.
        const size_t rowBytes = static_cast<size_t>(m_presented.width()) * sizeof(QRgb);
        for (int y = 0; y < m_presented.height(); ++y)
            std::memcpy(target->scanLine(y), m_presented.constScanLine(y), rowBytes);
    } else if (device != nullptr) {
        QPainter painter(device);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, m_presented);
    }
    m_store->endPaint();
    m_store->flush(area);
    ++m_flushCount;
    if (xcb_connection_t* connection = m_x11) xcb_flush(connection);
}

void QZLayeredSurface::UpdateInputRegion() {
    std::vector<QRect> rects;
    if (!m_clickThrough && m_constantAlpha > 0 && !m_image.isNull()) {
        const int width = std::min(m_image.width(), m_frame.width());
        const int height = std::min(m_image.height(), m_frame.height());
        std::vector<std::pair<int, int>> runs, previous;
        std::vector<size_t> open;  // indices into rects of the previous row's runs
        const size_t rowBytes = static_cast<size_t>(width) * sizeof(QRgb);
        for (int y = 0; y < height; ++y) {
            // A row equal to the one above has its runs; most rows of most images are.
            if (y > 0 && !open.empty() &&
                std::memcmp(m_image.constScanLine(y), m_image.constScanLine(y - 1), rowBytes) == 0) {
                for (size_t index : open) rects[index].setHeight(rects[index].height() + 1);
                continue;
            }
            AlphaRuns(m_image, y, width, runs);
            if (!runs.empty() && runs == previous) {
                // The same runs as the row above: grow those rectangles instead of adding new ones.
                for (size_t index : open) rects[index].setHeight(rects[index].height() + 1);
                continue;
            }
            open.clear();
            for (const auto& [x, w] : runs) {
                open.push_back(rects.size());
                rects.emplace_back(x, y, w, 1);
            }
            previous.swap(runs);
        }
    }
    if (rects.size() > m_maxInputRects) CoarsenInputRegion(rects);
    if (m_shapeSent && rects == m_inputRects) return;
    m_inputRects = std::move(rects);
    SendInputShape();
}

void QZLayeredSurface::CoarsenInputRegion(std::vector<QRect>& rects) const {
    // Each row's drawn span, from its first to its last pixel with alpha; rows with the same span
    // share one rectangle. Presses on the transparent pixels inside are still dropped here.
    rects.clear();
    const int width = std::min(m_image.width(), m_frame.width());
    const int height = std::min(m_image.height(), m_frame.height());
    int previousStart = -1;
    int previousEnd = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        int start = 0;
        while (start < width && qAlpha(row[start]) == 0) ++start;
        int end = width;
        while (end > start && qAlpha(row[end - 1]) == 0) --end;
        if (start == end) {
            previousStart = previousEnd = -1;
        } else if (start == previousStart && end == previousEnd) {
            rects.back().setHeight(rects.back().height() + 1);
        } else {
            rects.emplace_back(start, y, end - start, 1);
            previousStart = start;
            previousEnd = end;
        }
    }
    if (rects.size() > m_maxInputRects) {
        QRect bounds;
        for (const QRect& r : rects) bounds |= r;
        rects.assign(1, bounds);
    }
}

void QZLayeredSurface::SendInputShape() {
    xcb_connection_t* connection = m_x11;
    if (!m_nativeShape || connection == nullptr) return;
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(m_inputRects.size());
    for (const QRect& r : m_inputRects) {
        rects.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                         static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())});
    }
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(winId()), 0, 0, static_cast<uint32_t>(rects.size()),
                         rects.data());
    xcb_flush(connection);
    m_shapeSent = true;
}

void QZLayeredSurface::SetSkipTaskbarHints() {
    xcb_connection_t* connection = m_x11;
    if (connection == nullptr || isVisible()) return;
    // Set on the unmapped window; the toolkit merges its own states into the property when it maps it.
    const xcb_atom_t state = InternAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t atoms[] = {InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                InternAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || atoms[0] == XCB_ATOM_NONE || atoms[1] == XCB_ATOM_NONE) return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), state,
                        XCB_ATOM_ATOM, 32, 2, atoms);
}

void QZLayeredSurface::SetStacking(Stacking stacking) {
    if (stacking == m_stacking) return;
    m_stacking = stacking;
    Qt::WindowFlags flags = this->flags() & ~(Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint);
    if (stacking == Stacking::Above) flags |= Qt::WindowStaysOnTopHint;
    if (stacking == Stacking::Below) flags |= Qt::WindowStaysOnBottomHint;
    setFlags(flags);
}

void QZLayeredSurface::BringToTop() {
    Raise();
    requestActivate();
}

void QZLayeredSurface::Raise() {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
}

void QZLayeredSurface::SetClickThrough(bool on) {
    if (on == m_clickThrough) return;
    m_clickThrough = on;
    if (on) m_forwardedButtons = Qt::NoButton;
    UpdateInputRegion();
}

void QZLayeredSurface::ShowSurface() {
    if (isVisible()) return;
    SetSkipTaskbarHints();
    setVisible(true);
    // A window that is shown comes to the top of its band, as a newly shown window does elsewhere;
    // without this a window created before others would map beneath them.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    // Windows show their kept image at once; send it now rather than waiting for the first expose.
    Flush();
}

void QZLayeredSurface::HideSurface() {
    if (!isVisible()) return;
    setVisible(false);
    if (m_clientHasPointer) {
        m_clientHasPointer = false;
        QEvent leave(QEvent::Leave);
        if (m_client != nullptr) m_client->OnSurfaceInput(&leave);
    }
    if (xcb_connection_t* connection = m_x11) xcb_flush(connection);
}

bool QZLayeredSurface::AcceptsInputAt(QPoint local) const {
    if (m_clickThrough || m_constantAlpha == 0 || m_image.isNull()) return false;
    if (local.x() < 0 || local.y() < 0 || local.x() >= m_frame.width() || local.y() >= m_frame.height())
        return false;
    if (local.x() >= m_image.width() || local.y() >= m_image.height()) return false;
    const auto* row = reinterpret_cast<const QRgb*>(m_image.constScanLine(local.y()));
    return qAlpha(row[local.x()]) != 0;
}

bool QZLayeredSurface::FilterMouse(QEvent* event) {
    if (m_client == nullptr) return true;
    switch (event->type()) {
        case QEvent::Enter:
            // The client learns that the pointer is inside from the first move it receives.
            return true;
        case QEvent::Leave:
            if (m_clientHasPointer) {
                m_clientHasPointer = false;
                m_client->OnSurfaceInput(event);
            }
            return true;
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // While a press this window took is held, every move follows it. A press held elsewhere keeps
            // the pointer there. Otherwise the pixel decides.
            if (m_forwardedButtons == Qt::NoButton && mouse->buttons() != Qt::NoButton) return true;
            if (m_forwardedButtons == Qt::NoButton && !AcceptsInputAt(mouse->position().toPoint())) {
                // Over a transparent pixel the pointer belongs to what lies below the window.
                if (m_clientHasPointer) {
                    m_clientHasPointer = false;
                    QEvent leave(QEvent::Leave);
                    m_client->OnSurfaceInput(&leave);
                }
                return true;
            }
            m_clientHasPointer = true;
            return m_client->OnSurfaceInput(event);
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!AcceptsInputAt(mouse->position().toPoint())) return true;
            m_clientHasPointer = true;
            m_forwardedButtons |= mouse->button();
            return m_client->OnSurfaceInput(event);
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (!AcceptsInputAt(wheel->position().toPoint())) return true;
            return m_client->OnSurfaceInput(event);
        }
        case QEvent::MouseButtonRelease: {
            // A release follows its press wherever the pointer went, and only a press this window took.
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!(m_forwardedButtons & mouse->button())) return true;
            m_forwardedButtons &= ~mouse->button();
            return m_client->OnSurfaceInput(event);
        }
        default:
            return false;
    }
}

bool QZLayeredSurface::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (IsMouseInput(type)) {
        FilterMouse(event);
        return true;
    }
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            if (m_client != nullptr) m_client->OnSurfaceInput(event);
            return true;
        case QEvent::InputMethod:
        case QEvent::InputMethodQuery:
            // Composed text, and the questions an input method asks, for the view with key focus.
            if (m_client != nullptr && m_client->OnSurfaceInput(event)) return true;
            return QWindow::event(event);
        case QEvent::Close:
            event->ignore();
            if (m_client != nullptr) m_client->OnSurfaceCloseRequested();
            return true;
        case QEvent::UpdateRequest:
        case QEvent::Resize:
            // The size the X server confirms may come after our present was clipped to the old one.
            Flush();
            return QWindow::event(event);
        default:
            return QWindow::event(event);
    }
}

void QZLayeredSurface::exposeEvent(QExposeEvent*) {
    if (isExposed()) Flush();
}
