// QZWidgetWindow: the first display, and the window's positions per monitor in the settings store.
#include "core/ZebObjWindow.h"
#include "core/ZebRegistry.h"
#include "core/ZebWidgetRuntime.h"
#include "render/QZWidgetWindow.h"

namespace {

const QZString& FirstDisplayEvent() {
    static const QZString event("onFirstDisplay");
    return event;
}

// A window without a name has no settings key of its own, and the widget option switches
// remembering off for its named windows too. Loading and saving both ask here, so they agree.
bool PositionsAreRemembered(const QZString& windowName) {
    if (windowName.IsEmpty()) return false;
    return !ZebWidgetRuntime::Instance().GetWidgetOption(
        QZString(ZebWidgetRuntime::kOptionDontRememberWindowPosition));
}

QZString WidgetKey() {
    return QZString(kZebRegWidgetsKey) + ZebWidgetRuntime::Instance().GetWidgetName() + QZString("\\");
}

// The rectangle older engines stored when it was never placed.
constexpr QZEdgeRect kUnplacedRect{-1, -1, 100, 100};

}  // namespace

// The trailing backslash lets callers append a value name directly. An unnamed window gets an
// empty string, so PositionsAreRemembered is asked before the key is used.
QZString QZWidgetWindow::GetSettingsKey() const {
    if (m_windowName.IsEmpty()) return QZString();
    return WidgetKey() + QZString(kZebRegWindowsKey) + m_windowName + QZString("\\");
}

void QZWidgetWindow::RestorePosition() {
    m_positionsRestored = true;
    if (!PositionsAreRemembered(m_windowName)) return;
    QZBuffer value;
    ZebRegReadBinary(GetSettingsKey() + QZString(kZebRegPositions), value);
    std::vector<QZWindowPosition> list;
    // The older formats are read only when the current value is absent; a value that is present
    // but yields no positions does not fall back to them.
    if (value.GetLength() > 0) {
        ZebDeserializePositions(value, list);
    } else if (m_legacyPositions) {
        ReadLegacyPositions(list);
    }
    if (list.empty()) return;
    // A window that was never rendered still has the size it was created with; a record carried over
    // to another monitor keeps the window's size, which must be the content's.
    if (GetContentRect().isEmpty()) {
        const QSize content = GetContentSize();
        if (!content.isEmpty()) SetFrame(QRect(GetWindowRect().topLeft(), content));
    }
    RestorePositionsOnMonitor(list);
    // Read back after the restore, so the stored size matches the frame the window really got.
    const QRect rect = GetWindowRect();
    m_storedWidth = rect.width();
    m_storedHeight = rect.height();
}

// Both older values lie under the widget's key, not the window's. The list of positions wins over
// the single rectangle.
void QZWidgetWindow::ReadLegacyPositions(std::vector<QZWindowPosition>& list) const {
    list.clear();
    QZBuffer value;
    ZebRegReadBinary(WidgetKey() + QZString(kZebRegWindowPositions), value);
    if (value.GetLength() > 0) {
        ZebDeserializePositions(value, list);
        return;
    }
    QZEdgeRect rect;
    ZebRegReadRect(WidgetKey() + QZString(kZebRegWindowRect), rect, kUnplacedRect);
    if (rect.left == -1 && rect.top == -1) return;
    // The stored right and bottom edges are exclusive, while this QRect constructor takes
    // inclusive corners: left 10 and right 110 give a width of 100.
    const QRect window(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    if (const std::optional<QRect> monitor = ZebMonitorFromRect(MonitorRects(), window, false))
        list.push_back({QZScreenRect::FromQRect(*monitor), QZScreenRect::FromQRect(window)});
}

void QZWidgetWindow::SavePosition() {
    if (m_element == nullptr || !PositionsAreRemembered(m_windowName)) return;
    const QZBuffer bytes = ZebSerializePositions(GetPositions());
    ZebRegWriteBinary(GetSettingsKey() + QZString(kZebRegPositions), bytes.GetData(), bytes.GetLength());
}

void QZWidgetWindow::OnFirstDisplay() {
    if (m_element == nullptr || !m_firstDisplayPending) return;
    // Cleared before the handler runs, so a nested call cannot place the window twice.
    m_firstDisplayPending = false;
    if (m_storedX != -1 && m_storedY != -1) return;
    // A handler for the event replaces the default placement altogether.
    if (ZebWidgetRuntime::Instance().HasEventAction(m_element, FirstDisplayEvent())) {
        Trigger(FirstDisplayEvent(), true);
        return;
    }
    const QSize size = GetContentSize();
    const QRect work = PrimaryWorkArea();
    // Only a coordinate still at -1 is filled in. On a 1920 by 1040 work area at the origin,
    // content of 200 by 140 lands at x = 1720 / 2 = 860 and y = 900 / 3 = 300.
    if (m_storedX == -1) m_storedX = work.left() + (work.width() - size.width()) / 2;
    if (m_storedY == -1) m_storedY = work.top() + (work.height() - size.height()) / 3;
    Invalidate();
}
