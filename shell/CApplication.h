#pragma once
// CApplication: the engine's application object, one per process, in either of its two roles. The
// manager owns the tray endpoint that children and second starts find, the lists of loaded and
// recent widgets with their stored form, one child process per widget and the timers of the
// background work; a child runs one widget, answers the manager through its endpoint and ends when
// the widget closes or the manager ends. Both roles share the start-up (InitInstance), the widget
// run inside the process (OpenWidget, its onLoad, its idle and timer actions), the close request
// and the shut-down (ExitInstance), in the order other processes rely on.
//
// The class is split by concern: CApplication.cpp (the object, its services and the hosts it is for
// the lower layers), CApplicationStart.cpp (start-up and shut-down), CApplicationWidget.cpp (the
// widget inside this process), CApplicationProcesses.cpp (the children and the messages between
// the processes) and CApplicationLists.cpp (the loaded and recent lists).
//
// Ownership: list entries and the current widget each hold one reference on their record; a child
// process record holds one on its widget record. Thread: the user-interface thread only, which owns
// every window, script and timer; the only other work (posted completions) reaches it through the
// event loop.
#include <sys/types.h>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/QZRef.h"
#include "core/QZString.h"
#include "core/ZebAction.h"
#include "core/ZebApplicationHost.h"
#include "core/ZebWidget.h"
#include "platform/ipc/IpcMessage.h"
#include "shell/ZebCommandLine.h"

class QTimer;
class QZMainWindow;
class QZWidgetWindow;
class ZebBalloonTarget;
class ZebMediaSoundPlayer;
class ZebPreferencesDialog;
class ZebWidgetRuntime;

namespace qz {
class ChildProcess;
class IpcConnection;
class IpcServer;
class ProcessWatch;
class SessionEndSignals;
}  // namespace qz

// What the preferences dialog, the about box and the endpoint are given: the widget this process
// runs and its runtime.
struct ZebPreferenceContext {
    ZebWidgetRuntime* runtime = nullptr;
    ZebWidget* widget = nullptr;
};

class CApplication final : public QObject, public ZebApplicationHost {
public:
    using WidgetList = std::vector<ZebWidget*>;  // each entry holds one reference
    using ExitCallback = std::function<void()>;

    // Periods and waits, named once. Tests may shorten the waits of the manager (SetTimings).
    struct Timings {
        int idleMs = 200;
        int closeTerminationMs = 4000;
        int relaunchPollMs = 1000;
        int relaunchPolls = 5;
        int firstUpdateCheckMs = 10000;
        int updateCheckPeriodMs = 259200000;  // three days
        int wakeDelayMs = 10000;              // a child's onWakeFromSleep after a resume
    };
    // The version before which an upgrade puts the autostart entry in place.
    static constexpr const char* kAutostartBeforeVersion = "1.8.3";
    static constexpr const char* kWelcomeWidget = "Welcome.widget";
    static constexpr const char* kUpdateWidget = "Update.widget";
    static constexpr int kMaxRecentWidgets = 10;

    // The process's object.
    static CApplication& Instance();

    CApplication();
    ~CApplication() override;
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // The process's entry: the command line, the hand-over to a running manager, the application,
    // then Run. The process's exit code.
    static int Main(int argc, char** argv);
    // Start-up, the event loop, shut-down; the exit code.
    int Run(const ZebCommandLine& line);

    // --- start-up and shut-down (CApplicationStart.cpp)
    bool InitInstance(const ZebCommandLine& line);
    int ExitInstance();
    bool IsChildProcess() const { return m_isChildProcess; }
    bool IsShuttingDown() const { return m_shuttingDown; }

    // --- the widget inside this process (CApplicationWidget.cpp)
    bool OpenWidget(const QZString& path);
    bool RunOnLoad();
    static void ReportOpenError(const QZString& path, const QZString& reason, const QZString& context,
                                const QZString& detail);
    // The text of the open-error box (without showing it).
    static QZString OpenErrorText(const QZString& path, const QZString& reason, const QZString& context,
                                  const QZString& detail);
    void ShowWidgetPreferences() override;
    void SaveWidgetPreferences();
    void FocusMainWindow();
    void StartIdleAction();
    void StartTimerAction();
    void StartBackgroundTimers();
    // The close request (the widget's close command, closeWidget(), reloadWidget()): handled once
    // the running handler has returned.
    void PostCloseRequest() override;
    void OnCloseRequest();
    // Ends the event loop with the exit code once it runs (PostQuitMessage).
    void PostQuitRequest(int exitCode);
    // reloadWidget(): the close request, telling the manager to start the widget again.
    void PostReloadRequest();
    void OnAboutWidget();
    void OnAbout();
    void OnLumivaneCommand();
    void OnHotKey(int id);
    void PlaySoundFile(const QZString& path);
    void AddExitCallback(ExitCallback callback) { m_exitCallbacks.push_back(std::move(callback)); }
    ZebWidget* GetCurrentWidget() const { return m_currentWidget.Get(); }
    static QZWidgetWindow* GetMainWidgetWindow();
    // Whether the idle and timer actions' timers run (tests).
    bool IsIdleTimerRunning() const;
    bool IsTimerActionRunning() const;
    // The timer action's period in ms, -1 without its timer (tests).
    int GetTimerActionPeriod() const;
    bool IsUpdateCheckArmed() const;
    bool IsLumivaneHotKeyRegistered() const { return m_lumivaneHotKeyRegistered; }

    // --- ZebApplicationHost
    bool IsLumivaneActive() override;
    bool IsPreferencesDialogOpen() override { return m_preferencesDialogOpen; }
    void SetPreferencesDialogOpen(bool open) { m_preferencesDialogOpen = open; }
    bool GetCurrentWidgetName(QZString& name) override;

    // --- folders and built-in widgets (CApplication.cpp)
    // True when the path's parent folder is the "Resources" folder (without case).
    static bool IsBuiltInWidget(const QZString& path);

    // --- widget processes and the protocol (CApplicationProcesses.cpp)
    void OpenDocumentFile(const QZString& path) { LaunchWidget(path, false); }
    void LaunchWidget(const QZString& path, bool wait);
    void StartWidgetProcess(const QZString& path, bool wait, const QZString& tell);
    void CreateWidgetProcess(ZebWidget* record, bool wait, const QZString& tell);
    bool WidgetIsOpening(ZebWidget* record);
    void WidgetIsRunning(pid_t pid, std::uint64_t endpoint);
    void WidgetIsClosing(ZebWidget* record);
    void OnWidgetClosingMessage(pid_t pid);
    void OnReloadWidgetMessage(pid_t pid);
    void CloseWidget(ZebWidget* record);
    void CloseWidgetByPath(const QZString& pathOrName);
    void TerminateWidget(ZebWidget* record);
    void TellOrStartWidget(const QZString& pathOrName, const QZString& text);
    // 1 when the message was sent to the record's endpoint (null: the manager), 0 when there is
    // none known.
    int SendToWidgetWindow(const qz::IpcMessage& message, ZebWidget* record);
    int PostToWidget(const qz::IpcMessage& message, ZebWidget* record);
    void PostToAllWidgets(const qz::IpcMessage& message);
    void ShowWidget(ZebWidget* record);
    void ShowWidgetPreferencesOf(ZebWidget* record);
    // Whether the record's child process still runs.
    bool IsWidgetProcessRunning(const ZebWidget* record) const;
    // The child's side: the connection to the manager (null in the manager).
    qz::IpcConnection* GetManagerConnection() const { return m_managerConnection.get(); }

    // --- the lists (CApplicationLists.cpp)
    void GetRunningWidgets(WidgetList& out) const { out = m_loadedWidgets; }
    void GetRecentWidgets(WidgetList& out) const { out = m_recentWidgets; }
    // True when the record was already an entry.
    bool InsertWidgetInList(ZebWidget* record, WidgetList& list, bool sorted, int limit);
    bool RemoveFromWidgetArray(ZebWidget* record, WidgetList& list);
    void ClearRecentWidgets();
    void LoadWidgetArray(WidgetList& list, const char* valueName, bool quiet);
    enum class Which { Loaded = 0, Recent = 1 };
    void SaveWidgetArray(Which which);
    ZebWidget* FindLoadedWidget(const QZString& pathOrName) const;
    ZebWidget* FindRecentWidget(const QZString& pathOrName) const;
    ZebWidget* FindLoadedWidgetByPath(const QZString& path) const;
    ZebWidget* FindLoadedWidgetByProcessID(pid_t pid) const;
    bool IsWidgetLoaded(const ZebWidget* record) const;
    WidgetList& LoadedWidgets() { return m_loadedWidgets; }
    WidgetList& RecentWidgets() { return m_recentWidgets; }

    static const Timings& GetTimings() { return s_timings; }
    static void SetTimings(const Timings& timings) { s_timings = timings; }
    // The program started for each child: this executable unless a test names another.
    static void SetChildExecutable(const std::string& path) { s_childExecutable = path; }
    // The hosts of the lower layers, the utility layer's services, the sound player; once, before
    // InitInstance (Run does it).
    void InstallServices();

private:
    // One child process of the manager, with the record of its widget.
    struct ChildRecord;
    class Balloons;
    ZebBalloonTarget* BalloonTarget() const;

    // Start-up of each role (CApplicationStart.cpp).
    bool StartChild(const ZebCommandLine& line);
    bool StartManager(const ZebCommandLine& line);
    void SetUpSessionEnd();

    // The in-process widget (CApplicationWidget.cpp).
    bool OpenWidgetUnguarded(const QZString& path);
    void RunGlobalAction(const char* event, const char* label, bool quiet);
    void ArmUpdateCheck(int delayMs);
    void UnloadCurrentWidget();

    // The manager's side of the protocol (CApplicationProcesses.cpp).
    std::int64_t OnManagerMessage(qz::IpcConnection& from, const qz::IpcMessage& message);
    void OnConnectionClosed(qz::IpcConnection& connection);
    ChildRecord* FindChild(const ZebWidget* record) const;
    void ChildEnded(ChildRecord* child);
    void ForgetEndedChild(pid_t pid);
    qz::IpcConnection* EndpointOf(const ZebWidget* record) const;
    bool WaitForChild(ChildRecord& child);

    static Timings s_timings;
    static std::string s_childExecutable;

    // In the order the Part keeps them.
    QZRef<ZebWidget> m_currentWidget;
    bool m_isChildProcess = false;
    bool m_reloadRequested = false;
    WidgetList m_loadedWidgets;
    WidgetList m_recentWidgets;
    bool m_scriptContextCreated = false;
    bool m_lumivaneHotKeyRegistered = false;
    bool m_preferencesDialogOpen = false;
    ZebPreferencesDialog* m_openPreferencesDialog = nullptr;
    std::unique_ptr<QZMainWindow> m_endpointWindow;
    bool m_shuttingDown = false;
    std::vector<ExitCallback> m_exitCallbacks;
    ZebAction m_onTimerAction;
    ZebAction m_onIdleAction;
    bool m_busy = false;
    std::unique_ptr<QTimer> m_idleTimer;
    std::unique_ptr<QTimer> m_timerActionTimer;

    std::unique_ptr<ZebPreferenceContext> m_preferenceContext;
    bool m_closeRequestPending = false;
    std::unique_ptr<QTimer> m_updateCheckTimer;
    // The manager: its tray endpoint and its children; a child: its connection to the manager and
    // the watch on the manager's process.
    std::unique_ptr<qz::IpcServer> m_trayEndpoint;
    std::vector<std::unique_ptr<ChildRecord>> m_children;
    std::unique_ptr<qz::IpcConnection> m_managerConnection;
    std::unique_ptr<qz::ProcessWatch> m_managerWatch;
    std::unique_ptr<qz::SessionEndSignals> m_sessionEnd;
    // Set while the manager waits for a child to end (the wait mode), which no list takes.
    bool m_inWaitMode = false;
    int m_exitCode = 0;
    std::unique_ptr<ZebMediaSoundPlayer> m_soundPlayer;
    std::unique_ptr<Balloons> m_balloons;
};
