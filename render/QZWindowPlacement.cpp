// QZWindow: positions per monitor and placement on the screen.
#include <QGuiApplication>
#include <QScreen>

#include "render/QZWindow.h"

// Full screen geometry, not the work area: these rectangles are the keys of the position records.
// Without an application the list is empty and no monitor is found.
std::vector<QRect> QZWindow::MonitorRects() {
    std::vector<QRect> rects;
    if (qGuiApp == nullptr) return rects;
    for (const QScreen* screen : QGuiApplication::screens()) rects.push_back(screen->geometry());
    return rects;
}

QRect QZWindow::PrimaryWorkArea() {
    const QScreen* primary = qGuiApp != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    return primary != nullptr ? primary->availableGeometry() : QRect();
}

void QZWindow::CenterOnWorkArea() {
    SetFrame(ZebCenterOnWorkArea(PrimaryWorkArea(), GetWindowRect().size()));
}

// Looks for an overlapping monitor only, so a window lying off every monitor leaves the records
// unchanged.
void QZWindow::RecordPosition() {
    const QRect window = GetWindowRect();
    const std::optional<QRect> monitor = ZebMonitorFromRect(MonitorRects(), window, false);
    if (monitor) ZebRecordPosition(m_positions, *monitor, window);
}

void QZWindow::PlaceOnMonitor(const std::optional<QRect>& monitor) {
    if (const std::optional<QRect> frame = ZebPlaceOnMonitor(monitor, m_positions, GetWindowRect().size())) {
        SetFrame(*frame);
    } else {
        CenterOnWorkArea();
    }
}

void QZWindow::RestorePositionsOnMonitor(const std::vector<QZWindowPosition>& list) {
    m_positions = list;
    if (m_positions.empty()) return;
    // The last record is the most recent one. If its monitor is gone, the nearest present one is
    // used, and the place is carried over to it.
    PlaceOnMonitor(ZebMonitorFromRect(MonitorRects(), m_positions.back().window.ToQRect(), true));
}

void QZWindow::OnScreenChanged() {
    Render();
    // The window rectangle is read after Render, so placement uses the size that holds then.
    PlaceOnMonitor(ZebMonitorFromRect(MonitorRects(), GetWindowRect(), true));
}
