// CApplication: the manager's children - starting, waiting for, closing, ending and restarting
// them - and the manager's side of the messages between the processes. Every child is held by its
// pidfd, so nothing here ever signals a process by its bare number; the messages layer has checked
// that each message comes from a process of this user and that a process it names is its sender.
#include <malloc.h>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "core/ZebLocalizedString.h"
#include "core/ZebLog.h"
#include "platform/ipc/IpcPump.h"
#include "platform/ipcqt/IpcConnection.h"
#include "platform/ipcqt/IpcServer.h"
#include "platform/process/SelfExecutable.h"
#include "render/QZModalUI.h"
#include "shell/CApplication.h"
#include "shell/CApplicationChildRecord.h"
#include "shell/ZebAutomationServer.h"
#include "shell/ZebLumivaneMode.h"
#include "shell/ZebTrayIcon.h"

namespace {

qz::IpcMessage Message(qz::IpcKind kind, std::int64_t wParam = 0, std::int64_t lParam = 0) {
    qz::IpcMessage message;
    message.kind = kind;
    message.wParam = wParam;
    message.lParam = lParam;
    return message;
}

qz::IpcMessage TextMessage(qz::IpcKind kind, const QZString& text) {
    qz::IpcMessage message = Message(kind);
    message.copyData = text.ToStdString();
    return message;
}

std::uint64_t EndpointId(const ZebWidget* record) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(record->GetEndpointWindow()));
}

}  // namespace

// --- starting and tracking

void CApplication::LaunchWidget(const QZString& path, bool wait) {
    if (m_isChildProcess) {
        ZebLogError("Child widget process asked to open a widget!");
        return;
    }
    if (ZebWidget* loaded = FindLoadedWidgetByPath(path)) {
        const QZRef<ZebWidget> record(loaded);
        if (ChildRecord* child = FindChild(loaded); child != nullptr && IsWidgetProcessRunning(loaded)) {
            qz::IpcConnection* endpoint = EndpointOf(loaded);
            if (endpoint != nullptr && endpoint->Post(Message(qz::IpcKind::Quit))) {
                // The quitting child runs its onUnload, whose redraw asks this process about the
                // Lumivane mode: the wait answers such questions, so the child can finish and save.
                if (!WaitForChild(*child)) TerminateWidget(loaded);
            } else {
                TerminateWidget(loaded);
            }
        }
        WidgetIsClosing(loaded);
    }
    StartWidgetProcess(path, wait, QZString());
    ::malloc_trim(0);
}

bool CApplication::WaitForChild(ChildRecord& child) {
    for (int poll = 0; poll < s_timings.relaunchPolls; ++poll) {
        if (!child.process->IsRunning()) return true;
        qz::IpcPump::WaitForReadable(child.process->Pidfd(),
                                     std::chrono::milliseconds(s_timings.relaunchPollMs));
    }
    return !child.process->IsRunning();
}

void CApplication::StartWidgetProcess(const QZString& path, bool wait, const QZString& tell) {
    try {
        QZRef<ZebWidget> record;
        if (ZebWidget* recent = FindRecentWidget(path))
            record = QZRef<ZebWidget>(recent);
        else
            record = QZRef<ZebWidget>::Adopt(new ZebWidget(path));
        ZebLogPrint("SystemTray: StartWidgetProcess created widget with path: %s\n",
                    record->GetPath().c_str());
        CreateWidgetProcess(record.Get(), wait, tell);
    } catch (const ZebWidget::WidgetNotFound& e) {
        ReportOpenError(path, QZString(), QZString("StartWidgetProcess"), e.message);
    } catch (const QZString::InvalidEncoding&) {
        ReportOpenError(path, QZString(), QZString("StartWidgetProcess"),
                        ZebLocalizedString("Invalid string encoding encountered."));
    } catch (...) {
        ReportOpenError(path, QZString(), QZString("StartWidgetProcess"), QZString());
    }
}

void CApplication::CreateWidgetProcess(ZebWidget* record, bool wait, const QZString& tell) {
    const std::string executable = s_childExecutable.empty() ? qz::SelfExecutablePath() : s_childExecutable;
    const std::string path = record->GetPath().ToStdString();
    ZebLogPrint("SystemTray: Calling CreateProcess, processName: %s\n    args: %s", executable.c_str(),
                (executable + " --child " + path).c_str());
    // An argument list: the path reaches the child as one argument, whatever it holds.
    std::unique_ptr<qz::ChildProcess> process =
        executable.empty() ? nullptr : qz::ChildProcess::Spawn(executable, {"--child", path});
    if (!process) {
        // A plain box, not the engine's message box.
        QZModalUI::ShowMessageBox({QZString("Error"), QZString("Create process failed."), {QZString("OK")}});
        return;
    }
    // A record has one child at a time: one that ended before is forgotten now.
    m_children.erase(
        std::remove_if(m_children.begin(), m_children.end(),
                       [record](const std::unique_ptr<ChildRecord>& c) { return c->widget.Get() == record; }),
        m_children.end());
    auto child = std::make_unique<ChildRecord>();
    child->widget = QZRef<ZebWidget>(record);
    child->pid = process->Pid();
    child->process = std::move(process);
    ChildRecord* raw = child.get();
    raw->process->SetFinishedHandler([this, raw](const qz::ChildProcess::Exit&) { ChildEnded(raw); });
    m_children.push_back(std::move(child));
    record->SetProcessId(raw->pid);
    record->SetThreadId(raw->pid);
    record->SetEndpointWindow(nullptr);
    record->SetPendingMessage(tell);
    if (wait) {
        // The waited-for widget is never listed; timers, messages and the automation service keep
        // being served meanwhile.
        const QZRef<ZebWidget> hold(record);
        m_inWaitMode = true;
        raw->process->WaitServingEvents();
        m_inWaitMode = false;
        return;
    }
    WidgetIsOpening(record);
}

CApplication::ChildRecord* CApplication::FindChild(const ZebWidget* record) const {
    for (const std::unique_ptr<ChildRecord>& child : m_children)
        if (child->widget.Get() == record) return child.get();
    return nullptr;
}

bool CApplication::IsWidgetProcessRunning(const ZebWidget* record) const {
    const ChildRecord* child = FindChild(record);
    return child != nullptr && !child->ended && child->process && child->process->IsRunning();
}

void CApplication::ChildEnded(ChildRecord* child) {
    child->ended = true;
    if (child->terminationTimer) child->terminationTimer->stop();
    // Messages the child posted before it ended are still on their way; its number stays its
    // record's until its connection has delivered them and closed.
    if (m_trayEndpoint)
        for (qz::IpcConnection* connection : m_trayEndpoint->Connections())
            if (connection->PeerPid() == child->pid) return;
    ForgetEndedChild(child->pid);
}

void CApplication::ForgetEndedChild(pid_t pid) {
    for (ZebWidget* record : m_loadedWidgets)
        if (record->GetProcessId() == pid) {
            if (const ChildRecord* child = FindChild(record); child == nullptr || !child->ended) continue;
            record->SetProcessId(-1);
            record->SetThreadId(-1);
            record->SetEndpointWindow(nullptr);
        }
}

bool CApplication::WidgetIsOpening(ZebWidget* record) {
    if (RemoveFromWidgetArray(record, m_recentWidgets)) SaveWidgetArray(Which::Recent);
    const bool already = InsertWidgetInList(record, m_loadedWidgets, true, 0);
    if (!already) SaveWidgetArray(Which::Loaded);
    return already;
}

void CApplication::WidgetIsRunning(pid_t pid, std::uint64_t endpoint) {
    ZebWidget* record = FindLoadedWidgetByProcessID(pid);
    if (record == nullptr) return;
    record->SetEndpointWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(endpoint)));
    if (!record->GetPendingMessage().IsEmpty()) {
        SendToWidgetWindow(TextMessage(qz::IpcKind::TellWidget, record->GetPendingMessage()), record);
        record->SetPendingMessage(QZString());
    }
    ZebGetAutomationServer().FireWidgetOpened(*record);
}

void CApplication::WidgetIsClosing(ZebWidget* record) {
    if (!IsWidgetLoaded(record)) return;
    const QZRef<ZebWidget> hold(record);
    if (RemoveFromWidgetArray(record, m_loadedWidgets)) SaveWidgetArray(Which::Loaded);
    if (!IsBuiltInWidget(record->GetPath())) {
        InsertWidgetInList(record, m_recentWidgets, false, kMaxRecentWidgets);
        SaveWidgetArray(Which::Recent);
    }
    // The service's signals may leave inside another process's send too.
    ZebGetAutomationServer().FireWidgetClosed(*record);
}

void CApplication::OnWidgetClosingMessage(pid_t pid) {
    if (ZebWidget* record = FindLoadedWidgetByProcessID(pid)) WidgetIsClosing(record);
}

void CApplication::OnReloadWidgetMessage(pid_t pid) {
    if (ZebWidget* record = FindLoadedWidgetByProcessID(pid)) {
        const QZString path = record->GetPath();
        LaunchWidget(path, false);
    }
}

// --- closing and ending

void CApplication::CloseWidget(ZebWidget* record) {
    if (qz::IpcConnection* endpoint = EndpointOf(record)) endpoint->Post(Message(qz::IpcKind::Quit));
    ChildRecord* child = FindChild(record);
    if (child == nullptr || child->ended) return;
    if (!child->terminationTimer) {
        child->terminationTimer = std::make_unique<QTimer>();
        child->terminationTimer->setSingleShot(true);
        QObject::connect(child->terminationTimer.get(), &QTimer::timeout, this, [this, child] {
            const QZRef<ZebWidget> widget = child->widget;
            TerminateWidget(widget.Get());
        });
    }
    // A second close within the wait starts it anew.
    child->terminationTimer->start(s_timings.closeTerminationMs);
}

void CApplication::CloseWidgetByPath(const QZString& pathOrName) {
    if (ZebWidget* record = FindLoadedWidget(pathOrName)) CloseWidget(record);
}

void CApplication::TerminateWidget(ZebWidget* record) {
    const QZRef<ZebWidget> hold(record);
    if (ChildRecord* child = FindChild(record);
        child != nullptr && !child->ended && child->process->Terminate())
        child->process->WaitForExit(std::chrono::milliseconds(1000));
    // A child that ended normally has been moved to the recent list already.
    WidgetIsClosing(record);
}

void CApplication::TellOrStartWidget(const QZString& pathOrName, const QZString& text) {
    if (ZebWidget* record = FindLoadedWidget(pathOrName)) {
        SendToWidgetWindow(TextMessage(qz::IpcKind::TellWidget, text), record);
        return;
    }
    StartWidgetProcess(pathOrName, false, text);
}

// --- messaging

qz::IpcConnection* CApplication::EndpointOf(const ZebWidget* record) const {
    if (record == nullptr || !m_trayEndpoint || record->GetEndpointWindow() == nullptr) return nullptr;
    return m_trayEndpoint->Connection(EndpointId(record));
}

int CApplication::SendToWidgetWindow(const qz::IpcMessage& message, ZebWidget* record) {
    // Carried as posts: nothing uses what the receiver answers, and a child that waits on the
    // automation service for this very manager could not answer a send before that call returned.
    if (record != nullptr) {
        qz::IpcConnection* endpoint = EndpointOf(record);
        return endpoint != nullptr && endpoint->Post(message) ? 1 : 0;
    }
    return m_managerConnection && m_managerConnection->Post(message) ? 1 : 0;
}

int CApplication::PostToWidget(const qz::IpcMessage& message, ZebWidget* record) {
    if (record != nullptr) {
        if (qz::IpcConnection* endpoint = EndpointOf(record)) endpoint->Post(message);
        return 1;
    }
    return m_managerConnection && m_managerConnection->Post(message) ? 1 : 0;
}

void CApplication::PostToAllWidgets(const qz::IpcMessage& message) {
    for (std::size_t i = m_loadedWidgets.size(); i-- > 0;)
        if (qz::IpcConnection* endpoint = EndpointOf(m_loadedWidgets[i])) endpoint->Post(message);
}

void CApplication::ShowWidget(ZebWidget* record) {
    SendToWidgetWindow(Message(qz::IpcKind::ShowWidget), record);
}

void CApplication::ShowWidgetPreferencesOf(ZebWidget* record) {
    PostToWidget(Message(qz::IpcKind::ShowPreferences), record);
}

std::int64_t CApplication::OnManagerMessage(qz::IpcConnection& from, const qz::IpcMessage& message) {
    switch (message.kind) {
        case qz::IpcKind::WidgetRunning:
            if (from.PeerRole() == qz::IpcPeerRole::Child)
                WidgetIsRunning(static_cast<pid_t>(message.wParam),
                                static_cast<std::uint64_t>(message.lParam));
            return 0;
        case qz::IpcKind::WidgetClosing:
            OnWidgetClosingMessage(static_cast<pid_t>(message.lParam));
            return 0;
        case qz::IpcKind::ReloadWidget:
            OnReloadWidgetMessage(static_cast<pid_t>(message.lParam));
            return 0;
        case qz::IpcKind::OpenWidget:
            if (message.copyData) LaunchWidget(QZString(std::string_view(*message.copyData)), false);
            return 1;
        case qz::IpcKind::ShowBalloon:
            if (message.copyData) ZebGetTrayIcon().ShowBalloon(QZString(std::string_view(*message.copyData)));
            return 1;
        case qz::IpcKind::LumivaneQuery:
            return ZebGetLumivaneMode().IsActive() ? 1 : 0;
        default:
            return 0;
    }
}

void CApplication::OnConnectionClosed(qz::IpcConnection& connection) {
    const std::uint64_t id = connection.Id();
    for (ZebWidget* record : m_loadedWidgets)
        if (EndpointId(record) == id) record->SetEndpointWindow(nullptr);
    ForgetEndedChild(connection.PeerPid());
}
