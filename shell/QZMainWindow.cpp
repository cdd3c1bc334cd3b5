/*
 * Turns the manager's messages and resumes from sleep into actions on this process's widget.
 * OnMessage picks the action by kind: showing and Lumivane act on the windows at once, while the
 * preferences dialog and tell texts wait for the event loop. Tell texts pass through m_tellQueue,
 * which QueueTell fills and OnTellWidget empties. A resume only starts m_wakeTimer, and its
 * timeout runs the script.
 */
#include "shell/QZMainWindow.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>
#include <algorithm>

#include "core/ZebActionRunner.h"
#include "core/ZebLog.h"
#include "core/ZebWidgetRuntime.h"
#include "platform/ipcqt/IpcConnection.h"
#include "render/QZWidgetWindow.h"
#include "render/ZebEvent.h"
#include "render/ZebSleepWatcher.h"
#include "script/services/QZWebRequest.h"
#include "shell/CApplication.h"

// The context and the connection may both be null: without a connection no handler is set, and
// without a context OnTellWidget uses the global runtime. The handler captures this object, so it
// must not be called after the object is gone.
QZMainWindow::QZMainWindow(ZebPreferenceContext* context, qz::IpcConnection* connection, bool watchSleep)
    : m_context(context) {
    m_wakeTimer.setSingleShot(true);
    QObject::connect(&m_wakeTimer, &QTimer::timeout, this, [this] { OnWakeTimer(); });
    if (connection != nullptr)
        connection->SetMessageHandler(
            [this](qz::IpcConnection&, const qz::IpcMessage& message) { return OnMessage(message); });
    // Fetches that finished before the endpoint existed are handed back now.
    ZebDispatchCompletedWebRequests();
    if (watchSleep)
        m_sleepWatcher =
            std::make_unique<ZebSleepWatcher>(QDBusConnection::systemBus(), [this] { OnResumeFromSleep(); });
}

// Defined here because the header only declares ZebSleepWatcher, and unique_ptr needs the full
// type to delete it.
QZMainWindow::~QZMainWindow() = default;

// The manager gets 1 for quit, show and Lumivane, and 0 for tell texts, preferences and kinds not
// handled here.
std::int64_t QZMainWindow::OnMessage(const qz::IpcMessage& message) {
    switch (message.kind) {
        case qz::IpcKind::Quit:
            CApplication::Instance().PostQuitRequest(0);
            return 1;
        case qz::IpcKind::TellWidget:
            // Only the copy-data form carries a text; the plain message is the delivery itself.
            if (message.copyData) QueueTell(QZString(std::string_view(*message.copyData)));
            return 0;
        case qz::IpcKind::ShowPreferences:
            // Posted: the dialog runs from the event loop, not inside the manager's message.
            QMetaObject::invokeMethod(
                this, [] { CApplication::Instance().ShowWidgetPreferences(); }, Qt::QueuedConnection);
            return 0;
        case qz::IpcKind::ShowWidget:
            return OnShowWidget();
        case qz::IpcKind::Lumivane:
            return OnLumivane(message.wParam != 0);
        default:
            return 0;
    }
}

// Each text posts its own delivery call. If three are queued before the loop turns, the first call
// delivers all three and the other two find the queue empty.
void QZMainWindow::QueueTell(const QZString& text) {
    m_tellQueue.push_back(text);
    QMetaObject::invokeMethod(
        this, [this] { OnTellWidget(); }, Qt::QueuedConnection);
}

void QZMainWindow::OnTellWidget() {
    // A run that waits in a nested loop must finish first; the loop below then goes on with the
    // texts that arrived meanwhile.
    if (m_delivering) return;
    m_delivering = true;
    while (!m_tellQueue.empty()) {
        // Copied and removed before the run, because the script may wait in a nested loop that
        // adds to the queue.
        const QZString text = m_tellQueue.front();
        m_tellQueue.pop_front();
        // The current event is shared state, so it is set anew before each run for the script to
        // find its own text.
        ZebEvent::Current() = ZebEvent(ZebEvent::kMessage, text);
        ZebWidgetRuntime& runtime = m_context != nullptr && m_context->runtime != nullptr
                                        ? *m_context->runtime
                                        : ZebWidgetRuntime::Instance();
        runtime.TriggerEvent(nullptr, QZString("onTellWidget"), true);
    }
    m_delivering = false;
}

// Raises the visible windows one after another, the main window last so that it ends up in front.
// Inserting at the front reverses Qt's list: A, B, C are raised as C, B, A.
std::int64_t QZMainWindow::OnShowWidget() {
    QZWidgetWindow* main = CApplication::GetMainWidgetWindow();
    const QWindow* mainSurface = main != nullptr ? main->GetSurface() : nullptr;
    std::vector<QWindow*> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) windows.insert(windows.begin(), window);
    for (QWindow* window : windows) {
        if (window == mainSurface) continue;
        window->raise();
        window->requestActivate();
    }
    if (main != nullptr) main->BringToFront();
    return 1;
}

std::int64_t QZMainWindow::OnLumivane(bool on) {
    std::vector<ZebWindowElement*> windows;
    ZebWidgetRuntime::Instance().GetAllWindows(windows);
    // Elements that have no window yet are passed over.
    for (ZebWindowElement* element : windows)
        if (QZWidgetWindow* window = QZWidgetWindow::Of(element)) window->SetLumivaneMode(on);
    return 1;
}

void QZMainWindow::OnResumeFromSleep() { m_wakeTimer.start(CApplication::GetTimings().wakeDelayMs); }

void QZMainWindow::OnWakeTimer() {
    m_wakeTimer.stop();
    ZebAction action;
    if (ZebWidgetRuntime::Instance().GetGlobalAction(QZString("onWakeFromSleep"), action) &&
        action.IsRunnable())
        (void)ZebGetActionRunner().RunAction(action, nullptr, "Global/OnWakeFromSleep", false);
}
