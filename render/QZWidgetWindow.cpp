#include "render/QZWidgetWindow.h"

#include <algorithm>
#include <map>

#include "core/ZebActionRunner.h"
#include "core/ZebApplicationHost.h"
#include "core/ZebObjWindow.h"
#include "core/ZebWidgetRuntime.h"
#include "render/QZLayeredSurface.h"
#include "render/ZebElementEvents.h"
#include "render/ZebQtString.h"
#include "render/ZebSleepWatcher.h"

namespace {
constexpr const char* kTitlePrefix = "Quillomatics-";
}  // namespace

QZWidgetWindow::ProcessRecords& QZWidgetWindow::Records() {
    static ProcessRecords records;
    return records;
}

bool QZWidgetWindow::IsLive(const QZWidgetWindow* window) {
    const std::vector<QZWidgetWindow*>& windows = Records().windows;
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

QZString ZebMakeWindowTitle() {
    QZString name;
    if (!ZebGetApplicationHost().GetCurrentWidgetName(name)) return QZString();
    return QZString(kTitlePrefix) + name;
}

ZebElementWindowPtr ZebCreateWidgetWindow(ZebObjWindow& element) {
    auto* window = new QZWidgetWindow(&element);
    window->CreateWidgetWindow();
    return ZebElementWindowPtr(window);
}

QZWidgetWindow::QZWidgetWindow(ZebObjWindow* element) : m_element(element) {
    Records().windows.push_back(this);
}

QZWidgetWindow::~QZWidgetWindow() { ForgetWindow(); }

bool QZWidgetWindow::CreateWidgetWindow() {
    if (!Create()) return false;
    if (QZLayeredSurface* surface = GetSurface()) surface->setTitle(ZebToQString(ZebMakeWindowTitle()));
    m_lumivaneMode = ZebGetApplicationHost().IsLumivaneActive();
    // Resumes from sleep reach the widget windows through the process's one watcher.
    ZebSleepWatcher::EnsureProcessWatcher();
    return true;
}

QZWidgetWindow* QZWidgetWindow::Of(const ZebWindowElement* element) {
    return element != nullptr ? dynamic_cast<QZWidgetWindow*>(element->GetWidgetWindow()) : nullptr;
}

const std::vector<QZWidgetWindow*>& QZWidgetWindow::GetAllWidgetWindows() { return Records().windows; }

QZWidgetWindow* QZWidgetWindow::GetMainWidgetWindow() { return Records().mainWindow; }

QZWidgetWindow* QZWidgetWindow::GetLastClickedWindow() { return Records().lastClicked; }

QZWidgetWindow* ZebGetLastClickedWindow() { return QZWidgetWindow::GetLastClickedWindow(); }

int QZWidgetWindow::GetFocusedWindowCount() { return Records().focused; }

void QZWidgetWindow::ForgetWindow() {
    ProcessRecords& records = Records();
    std::erase(records.windows, this);
    if (records.mainWindow == this) records.mainWindow = nullptr;
    if (records.lastClicked == this) records.lastClicked = nullptr;
    // A window destroyed while it has focus gets no deactivation; it leaves the count all the same,
    // or the widget would never hear of focus again.
    if (m_hasFocus) {
        m_hasFocus = false;
        if (records.focused > 0) --records.focused;
    }
}

void QZWidgetWindow::Dispose() {
    ForgetWindow();
    m_element = nullptr;
    if (m_handlerDepth > 0) {
        // A handler of this window is running (a script that removed the element), perhaps inside an
        // event loop of its own (an open menu, a message box), which would carry out a deleteLater
        // at once. The window only disappears now; it is destroyed when the outermost handler
        // returns.
        if (QZLayeredSurface* surface = GetSurface()) surface->HideSurface();
        m_disposePending = true;
        return;
    }
    Destroy();
    // The surface is delivering input to this window: the object goes once control is back in the
    // event loop.
    if (IsDispatchingInput()) {
        deleteLater();
    } else {
        delete this;
    }
}

void QZWidgetWindow::FinishDispose() {
    m_disposePending = false;
    Destroy();
    // Posted from the level of the outermost handler, so no loop nested in it carries it out.
    deleteLater();
}

void QZWidgetWindow::SleepRunningAnimations(int milliseconds) {
    const HandlerScope scope(*this);
    RunAnimationsFor(milliseconds);
}

bool QZWidgetWindow::event(QEvent* event) {
    // The deferred delete ends the object inside the call.
    if (event->type() == QEvent::DeferredDelete) return QZWindow::event(event);
    const HandlerScope scope(*this);
    return QZWindow::event(event);
}

bool QZWidgetWindow::Trigger(const QZString& event, bool allowGlobal) {
    if (m_element == nullptr) return false;
    const HandlerScope scope(*this);
    return ZebGetElementEvents().TriggerEvent(m_element, event, allowGlobal);
}

void QZWidgetWindow::RunGlobalAction(const char* event, const char* label) {
    ZebAction action;
    if (!ZebWidgetRuntime::Instance().GetGlobalAction(QZString(event), action) || !action.IsRunnable())
        return;
    const HandlerScope scope(*this);
    if (!ZebGetActionRunner().RunAction(action, nullptr, label, false)) ZebLogFailedRun(label);
}

bool QZWidgetWindow::ElementHasAction(const QZString& event) const {
    return m_element != nullptr && m_element->HasAction(event);
}

QZEdgeRect QZWidgetWindow::GetWindowFrame() const {
    const QRect rect = GetWindowRect();
    return QZEdgeRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

void QZWidgetWindow::SetX(int x) {
    if (x == m_storedX) return;
    m_storedX = x;
    Invalidate();
}

void QZWidgetWindow::SetY(int y) {
    if (y == m_storedY) return;
    m_storedY = y;
    Invalidate();
}

void QZWidgetWindow::SetWidth(int width) {
    if (width == m_storedWidth) return;
    m_storedWidth = width;
    Invalidate();
}

void QZWidgetWindow::SetHeight(int height) {
    if (height == m_storedHeight) return;
    m_storedHeight = height;
    Invalidate();
}

void QZWidgetWindow::ShowAnimated(bool show) { ShowWindowAnimated(show ? kShowShow : kShowHide); }

void QZWidgetWindow::MarkMainWidgetWindow() {
    m_legacyPositions = true;
    Records().mainWindow = this;
}

void QZWidgetWindow::AttachView(ZebElementView& view) {
    if (auto* qzView = dynamic_cast<QZView*>(&view)) AddView(qzView);
}

void QZWidgetWindow::DetachView(ZebElementView& view) {
    if (auto* qzView = dynamic_cast<QZView*>(&view)) RemoveView(qzView);
}

void QZWidgetWindow::SetKeyFocus(ZebElementView* view) { SetKeyFocusView(dynamic_cast<QZView*>(view)); }

QPoint QZWidgetWindow::GetOrigin() {
    if (m_element == nullptr) return QZWindow::GetOrigin();
    return QPoint(m_storedX, m_storedY);
}

QSize QZWidgetWindow::GetContentSize() {
    if (m_element == nullptr || (m_storedWidth == -1 && m_storedHeight == -1))
        return QZWindow::GetContentSize();
    // A single -1 leaves the content empty: nothing is drawn until both are set or both are -1.
    return QSize(m_storedWidth, m_storedHeight);
}

void QZWidgetWindow::Render() {
    if (m_element != nullptr && !m_positionsRestored) RestorePosition();
    QZWindow::Render();
    ApplyLevel(false);
}

std::vector<QZView*> QZWidgetWindow::GetViews() const {
    if (m_element == nullptr) return QZWindow::GetViews();
    std::multimap<int, ZebViewElement*> elements;
    ZebWidgetRuntime::Instance().CollectObjectsOfWindow(m_element, elements);
    std::vector<QZView*> views;
    for (const auto& [zOrder, element] : elements) {
        if (auto* view = dynamic_cast<QZView*>(element->GetView())) views.push_back(view);
    }
    return views;
}

void QZWidgetWindow::OnWindowPosChanged() {
    QZWindow::OnWindowPosChanged();
    if (m_element == nullptr) return;
    const QRect rect = GetWindowRect();
    m_storedX = rect.left();
    m_storedY = rect.top();
}
