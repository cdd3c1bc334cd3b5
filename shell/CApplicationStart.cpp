// CApplication: start-up and shut-down of both roles, in the order the other processes rely on:
// the automation service before the tray endpoint, the tray endpoint before the update widget's
// wait, the tray icon after the version handling.
#include <malloc.h>
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <climits>
#include <string>
#include <vector>

#include "core/ZebFolders.h"
#include "core/ZebLog.h"
#include "core/ZebRegistry.h"
#include "core/ZebVersion.h"
#include "core/ZebWidgetRuntime.h"
#include "platform/ipcqt/IpcConnection.h"
#include "platform/ipcqt/IpcServer.h"
#include "platform/processqt/ProcessWatch.h"
#include "platform/processqt/SessionEndSignals.h"
#include "render/QZModalUI.h"
#include "render/ZebImageSources.h"
#include "render/ZebWindowPass.h"
#include "script/ZebJSHost.h"
#include "script/utilities/ZebAutostart.h"
#include "script/utilities/ZebEngineObject.h"
#include "script/utilities/ZebUserFeedback.h"
#include "script/utilities/ZebUtilityServices.h"
#include "shell/CApplication.h"
#include "shell/CApplicationChildRecord.h"
#include "shell/CApplicationTrayHost.h"
#include "shell/QZMainWindow.h"
#include "shell/ZebAutomationServer.h"
#include "shell/ZebHandOver.h"
#include "shell/ZebMediaSoundPlayer.h"
#include "shell/ZebSavedPrefs.h"
#include "shell/ZebShellHosts.h"
#include "shell/ZebShellWindows.h"
#include "shell/ZebSystemTrayWindow.h"
#include "shell/ZebTrayEndpoint.h"
#include "shell/ZebTrayIcon.h"
#include "shell/debug/ZebProcessDebugWindow.h"

namespace {

// Base for a relative widget path from the command line. Empty when the folder cannot be read, for
// instance because it was removed or its path exceeds PATH_MAX.
std::string WorkingFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace

// Settles the role of the process: a one-off registration, a second start that hands over and
// leaves, a child, or the manager. Only the last two create the QApplication and reach Run.
int CApplication::Main(int argc, char** argv) {
    const ZebCommandLine line = ZebParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.child) {
        // The switches need no manager, and are honoured whether or not one runs.
        if (line.serverSwitch != ZebCommandLine::ServerSwitch::None) {
            // A QCoreApplication needs no display, so the service can be registered or removed
            // from a plain console or an install script.
            QCoreApplication core(argc, argv);
            const bool done = line.serverSwitch == ZebCommandLine::ServerSwitch::Register
                                  ? ZebGetAutomationServer().RegisterServer()
                                  : ZebGetAutomationServer().UnregisterServer();
            return done ? 0 : 1;
        }
        // A second start hands its widget over before it needs a display.
        switch (ZebHandOverToManager(ZebAbsoluteWidgetPath(line.widgetPath, WorkingFolder()))) {
            // Handing over ends this start with 0, and a failed attempt ends it with 1 instead of
            // starting another manager. Only NoManager goes on to take that role.
            case ZebHandOverResult::HandedOver:
                return 0;
            case ZebHandOverResult::Failed:
                return 1;
            case ZebHandOverResult::NoManager:
                break;
        }
    }
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tessivar"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillomatics"));
    // The manager can live with no window open but its tray icon, so closing a window must not end
    // the loop; PostQuitRequest does that.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ZebEngineIcon());
    // Declared after the QApplication and therefore destroyed before it, so its timers and other
    // Qt objects go while the application still exists.
    CApplication theApp;
    return theApp.Run(line);
}

// ExitInstance also runs after a failed start, so it has to cope with whatever part of the set-up
// was reached. The loop is skipped then and m_exitCode keeps the value it had.
int CApplication::Run(const ZebCommandLine& line) {
    InstallServices();
    SetUpSessionEnd();
    if (InitInstance(line)) m_exitCode = QCoreApplication::exec();
    return ExitInstance();
}

void CApplication::InstallServices() {
    ZebInstallUtilityServices();
    ZebInstallShellHosts();
    m_soundPlayer = std::make_unique<ZebMediaSoundPlayer>();
    // Only a bare pointer is handed out; m_soundPlayer stays the owner, and ExitInstance withdraws
    // the pointer.
    ZebSetSoundPlayer(m_soundPlayer.get());
    AddExitCallback(&ZebReleaseEngineObject);
}

void CApplication::SetUpSessionEnd() {
    // The end of the session: nothing tells the manager that the widgets closed, so they open again
    // at the next start.
    m_sessionEnd = std::make_unique<qz::SessionEndSignals>([this](int) {
        // Set before the quit because ExitInstance depends on it: a child then sends no closing
        // message, and the manager's SaveWidgetArray keeps children that have already ended in the
        // loaded list.
        m_shuttingDown = true;
        PostQuitRequest(0);
    });
}

void CApplication::PostQuitRequest(int exitCode) {
    // Queued, so that a quit asked for before the loop runs still ends it.
    QMetaObject::invokeMethod(
        this, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

bool CApplication::InitInstance(const ZebCommandLine& line) {
    // Every line from here on reaches the process's debug window.
    ZebInstallDebugWindow(line.child ? ZebDebugWindowRole::kChild : ZebDebugWindowRole::kManager);
    ZebRestoreSavedPrefs();
    // Must be known before either start function runs, since LaunchWidget refuses to work in a
    // child.
    m_isChildProcess = line.child;
    if (!(m_isChildProcess ? StartChild(line) : StartManager(line))) return false;
    ::malloc_trim(0);
    return true;
}

// The order matters: connect to the manager, open the widget, watch the manager, create the
// endpoint window, and only then report as running. A false return leads straight to ExitInstance.
bool CApplication::StartChild(const ZebCommandLine& line) {
    if (line.childPath.empty()) {
        // A plain box, not the engine's message box.
        QZModalUI::ShowMessageBox(
            {QZString("Quillomatics"), QZString("No widget specified."), {}, QZModalUI::Icon::Error});
        return false;
    }
    m_managerConnection = qz::IpcConnection::Connect(ZebTrayEndpointName(), qz::IpcPeerRole::Child);
    if (!m_managerConnection) return false;
    ZebSetManagerBalloonSender(BalloonTarget());
    if (!OpenWidget(QZString(std::string_view(line.childPath)))) return false;
    // Ties the child's life to the manager's: when that process ends, the child quits as well. The
    // pidfd names the process itself, so a reused process number cannot confuse the watch.
    m_managerWatch =
        std::make_unique<qz::ProcessWatch>(m_managerConnection->PeerPidfd(), [this] { PostQuitRequest(0); });
    m_endpointWindow =
        std::make_unique<QZMainWindow>(m_preferenceContext.get(), m_managerConnection.get(), true);
    if (m_managerConnection->IsOpen()) {
        // Sent once the endpoint window exists, because WidgetIsRunning responds by posting the
        // text that TellOrStartWidget left waiting for this widget.
        qz::IpcMessage running;
        running.kind = qz::IpcKind::WidgetRunning;
        running.wParam = ::getpid();
        m_managerConnection->Post(running);
    }
    StartTimerAction();
    StartIdleAction();
    return true;
}

bool CApplication::StartManager(const ZebCommandLine& line) {
    if (!ZebGetAutomationServer().RegisterClassObjects()) return false;
    // Owning the endpoint decides which of two simultaneous starts becomes the manager.
    qz::IpcServer::Claim claim = qz::IpcServer::ClaimEndpoint(ZebTrayEndpointName());
    const std::string widgetPath = ZebAbsoluteWidgetPath(line.widgetPath, WorkingFolder());
    // m_trayEndpoint is still empty on this way out, so ExitInstance leaves the stored widget
    // lists to the winner.
    if (claim.status == qz::IpcServer::ClaimStatus::HeldByAnother) {
        // Another manager started at the same moment and won: this one is a second start after all.
        ZebHandOverToManager(widgetPath);
        return false;
    }
    if (!claim.server) {
        ZebLogError("The tray endpoint could not be set up; Quillomatics cannot start");
        return false;
    }
    m_trayEndpoint = std::move(claim.server);
    ZebSetTrayBalloon(BalloonTarget());
    // Both handlers are in place before the first launch: the update widget's wait below serves
    // events, and its child already sends messages then.
    m_trayEndpoint->SetMessageHandler([this](qz::IpcConnection& from, const qz::IpcMessage& message) {
        return OnManagerMessage(from, message);
    });
    m_trayEndpoint->SetClosedHandler(
        [this](qz::IpcConnection& connection) { OnConnectionClosed(connection); });
    ZebCreateSystemTrayWindow(std::make_unique<CApplicationTrayHost>(*this));

    const QZString running = ZebGetEngineVersion();
    QZString lastVersion;
    ZebRegReadString(kZebRegLastVersion, lastVersion, QZString());
    QZString path(std::string_view{widgetPath});
    const QZString resources = ZebGetResourcesFolder();
    // True only after an upgrade; the same or an older version changes nothing here. The manager
    // waits until the update widget has ended, and path.Empty() clears the path, so the command
    // line's widget is not opened this time.
    if (!lastVersion.IsEmpty() && ZebIsNewerVersion(running, lastVersion)) {
        LaunchWidget(resources + "/" + kUpdateWidget, true);
        path.Empty();
        if (ZebIsNewerVersion(QZString(kAutostartBeforeVersion), lastVersion)) ZebInstallStartupShortcut();
    }
    // No recorded version means a first start: stored lists and widget settings are removed, and
    // the welcome widget opens inside the manager itself. That is why the timer and idle actions
    // start here, as they do in a child.
    if (lastVersion.IsEmpty()) {
        ZebRegDeleteValue(kZebRegRecentWidgets);
        ZebRegDeleteValue(kZebRegLoadedWidgets);
        ZebRegDeleteKeyTree(QZString("Widgets"));
        if (!OpenWidget(resources + "/" + kWelcomeWidget)) return false;
        path.Empty();
        ZebInstallStartupShortcut();
        StartTimerAction();
        StartIdleAction();
    }
    ZebGetTrayIcon().AddTrayIcon();
    // Written after both branches have used the old value. If the welcome widget fails to open,
    // this is not reached and the next start counts as the first again.
    ZebRegWriteString(kZebRegLastVersion, running);

    // Read before any listed widget is launched, because StartWidgetProcess looks for an existing
    // record in this list and WidgetIsOpening takes it out and saves the remainder.
    LoadWidgetArray(m_recentWidgets, kZebRegRecentWidgets, true);
    // Read completely into a list of its own. A launch stores the loaded list anew, so after the
    // first of three widgets the stored value may name just that one.
    WidgetList loaded;
    LoadWidgetArray(loaded, kZebRegLoadedWidgets, false);
    for (ZebWidget* record : loaded) {
        OpenDocumentFile(record->GetPath());
        // Only the path was needed; this gives back the reference LoadWidgetArray left with the
        // record.
        record->Release();
    }
    if (!path.IsEmpty()) LaunchWidget(path, false);
    if (!m_currentWidget) StartBackgroundTimers();
    return true;
}

int CApplication::ExitInstance() {
    if (!m_isChildProcess) {
        ZebGetAutomationServer().FireQuit();
        ZebGetAutomationServer().RevokeClassObjects();
    }
    m_managerWatch.reset();
    if (GetMainWidgetWindow() != nullptr) {
        RunGlobalAction("onUnload", "Global/OnUnload", false);
        // Asked again because the onUnload script may have closed the window.
        if (GetMainWidgetWindow() != nullptr && m_currentWidget) SaveWidgetPreferences();
    }
    ZebCloseAllWindows();
    ZebDestroyDebugWindow();
    // Comes after the preferences are saved, since the manager may start a reloaded widget again
    // as soon as this process has ended. Built-in widgets and a session end stay silent.
    if (m_isChildProcess && m_currentWidget && !m_shuttingDown &&
        !IsBuiltInWidget(m_currentWidget->GetPath()) && m_managerConnection &&
        m_managerConnection->IsOpen()) {
        qz::IpcMessage closing;
        closing.kind = m_reloadRequested ? qz::IpcKind::ReloadWidget : qz::IpcKind::WidgetClosing;
        // OnManagerMessage reads the process number from lParam for these two kinds, but from
        // wParam for WidgetRunning.
        closing.lParam = ::getpid();
        m_managerConnection->Post(closing);
        // The event loop is over, so the queued message has to be written out here.
        m_managerConnection->Flush();
    }
    // Filled only in a manager that won the endpoint, so neither a child nor a second start writes
    // the lists.
    if (m_trayEndpoint) {
        ZebGetTrayIcon().RemoveTrayIcon();
        ZebDestroySystemTrayWindow();
        // Loaded goes first, as it may move widgets to the recent list that the next save must
        // include. Both precede the quit messages: a child that had already quit would be dropped
        // from the loaded list and not open at the next start.
        SaveWidgetArray(Which::Loaded);
        SaveWidgetArray(Which::Recent);
        qz::IpcMessage quit;
        quit.kind = qz::IpcKind::Quit;
        for (ZebWidget* record : m_loadedWidgets)
            if (qz::IpcConnection* endpoint = EndpointOf(record)) endpoint->Post(quit);
        // The lists hold bare pointers, so their references are given back by hand; a child record
        // still holds its own until m_children is cleared.
        for (ZebWidget* record : m_loadedWidgets) record->Release();
        for (ZebWidget* record : m_recentWidgets) record->Release();
        m_loadedWidgets.clear();
        m_recentWidgets.clear();
        // Writes out what is queued for every child, then gives the endpoint up.
        m_trayEndpoint.reset();
        m_children.clear();
    }
    if (m_currentWidget) {
        ZebWidgetRuntime::Instance().ResetLoadState();
        m_currentWidget = nullptr;
    }
    m_preferenceContext.reset();
    // Run while the script context still exists, because ZebReleaseEngineObject is among them; the
    // context is destroyed further down.
    for (const ExitCallback& callback : m_exitCallbacks) callback();
    m_exitCallbacks.clear();
    m_endpointWindow.reset();
    if (m_scriptContextCreated) {
        ZebJSDestroyContext();
        m_scriptContextCreated = false;
    }
    // These three hooks live outside this object and would otherwise outlast it.
    ZebSetTrayBalloon(nullptr);
    ZebSetManagerBalloonSender(nullptr);
    ZebSetSoundPlayer(nullptr);
    m_managerConnection.reset();
    return m_exitCode;
}
