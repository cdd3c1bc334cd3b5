// CApplication: the widget that runs inside this process (a child's widget, or the manager's
// first-run welcome widget) - its open, its onLoad, its idle and timer actions, its preferences
// dialog, the close request - and the manager's background timers.
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <new>

#include "core/ZebLocalizedString.h"
#include "core/ZebLog.h"
#include "core/ZebMessageBox.h"
#include "core/ZebPreferences.h"
#include "core/ZebPreferencesDialogHost.h"
#include "core/ZebTimerService.h"
#include "core/ZebWidgetRuntime.h"
#include "render/QZWidgetWindow.h"
#include "render/ZebWindowPass.h"
#include "script/ZebJSHost.h"
#include "shell/CApplication.h"
#include "shell/ZebLumivaneMode.h"
#include "shell/ZebShellWindows.h"
#include "shell/debug/ZebProcessDebugWindow.h"

// Turns each exception of the open into false, so callers need no handler. False also comes
// without a box when the script context or the load fails. What was set up before the failure
// stays until UnloadCurrentWidget clears it.
bool CApplication::OpenWidget(const QZString& path) {
    try {
        return OpenWidgetUnguarded(path);
    } catch (const ZebWidget::WidgetNotFound& e) {
        ReportOpenError(path, QZString(), QZString("OpenWidget"), e.message);
    } catch (const QZString::InvalidEncoding&) {
        ReportOpenError(path, QZString(), QZString("OpenWidget"),
                        ZebLocalizedString("Invalid string encoding encountered."));
    } catch (const std::bad_alloc&) {
        // What the framework itself throws ends the open without a box.
        ZebLogError("Out of memory while opening %s", path.c_str());
    } catch (...) {
        // With no detail the box ends in the stock sentence followed by "(OpenWidget)".
        ReportOpenError(path, QZString(), QZString("OpenWidget"), QZString());
    }
    return false;
}

// The steps build on each other: script context, widget, saved preferences, debug window, custom
// view, then onLoad. The result is true even when onLoad fails; only the fade-in and the opened
// mark are left out then.
bool CApplication::OpenWidgetUnguarded(const QZString& path) {
    if (ZebJSCreateContext() != 0) return false;
    // Set only once the context exists, so UnloadCurrentWidget destroys a context exactly when one
    // was created here.
    m_scriptContextCreated = true;
    m_currentWidget = QZRef<ZebWidget>::Adopt(new ZebWidget(path));
    if (!m_currentWidget->Load()) return false;
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    m_preferenceContext =
        std::make_unique<ZebPreferenceContext>(ZebPreferenceContext{&runtime, m_currentWidget.Get()});
    // Loaded before onLoad runs, so the script starts after the saved values have been read.
    ZebLoadPreferences(runtime);
    const int level = runtime.GetDebugLevel();
    if (level == kZebDebugOn || level == kZebDebugVerbose) ZebShowDebugWindow();
    ZebUpdateCustomView();
    if (RunOnLoad()) {
        ZebFadeInWindows();
        runtime.SetOpened(true);
    }
    return true;
}

// Falls back to the runtime's main window element when no window is known as the main one. The
// result can be null, and callers check for it.
QZWidgetWindow* CApplication::GetMainWidgetWindow() {
    if (QZWidgetWindow* window = QZWidgetWindow::GetMainWidgetWindow()) return window;
    return QZWidgetWindow::Of(ZebWidgetRuntime::Instance().GetMainWindow());
}

// A widget without a runnable onLoad counts as a success. After a failed run the result is false
// in each case; the main window's visibility and the debug level only decide how the failure is
// reported.
bool CApplication::RunOnLoad() {
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    bool succeeded = true;
    ZebAction action;
    if (runtime.GetGlobalAction(QZString("onLoad"), action) && action.IsRunnable())
        succeeded = ZebJSRunAction(action, "Global/OnLoad", false);
    if (succeeded) return true;
    QZWidgetWindow* main = GetMainWidgetWindow();
    const bool visible = main != nullptr && main->IsVisible();
    // A script that failed after its main window became visible leaves the widget on screen, with
    // no box and no quit.
    if (visible) return false;
    if (runtime.GetDebugLevel() == kZebDebugOff) {
        const QZString name = m_currentWidget ? m_currentWidget->GetName() : runtime.GetWidgetName();
        ZebMessageBox(ZebLocalizedString("Quillomatics"),
                      ZebLocalizedFormat("%s was unable to load itself successfully.", name.c_str()),
                      ZebLocalizedString("Exit"));
        PostQuitRequest(1);
    } else {
        ZebLogError("Errors prevented this Widget from making itself visible (mainWindow: %p, visible: %s)",
                    static_cast<void*>(main), main == nullptr ? "n/a" : "No");
    }
    return false;
}

// Builds the path line, a blank line, then the reason with whatever is known in brackets. Context
// "OpenWidget" with detail "x" gives "(OpenWidget: x)"; either one alone gives "(OpenWidget)" or
// "(x)"; with neither there are no brackets.
QZString CApplication::OpenErrorText(const QZString& path, const QZString& reason, const QZString& context,
                                     const QZString& detail) {
    QZString text = ZebLocalizedFormat("Could not open Widget %s.", path.c_str());
    text += QZString("\n\n");
    const QZString why =
        reason.IsEmpty()
            ? ZebLocalizedString("It either isn't a Widget or you don't have access to that file.")
            : reason;
    if (context.IsEmpty() && detail.IsEmpty())
        text += why;
    else if (context.IsEmpty() || detail.IsEmpty())
        text += ZebLocalizedFormat("%s (%s)", why.c_str(), (context.IsEmpty() ? detail : context).c_str());
    else
        text += ZebLocalizedFormat("%s (%s: %s)", why.c_str(), context.c_str(), detail.c_str());
    return text;
}

void CApplication::ReportOpenError(const QZString& path, const QZString& reason, const QZString& context,
                                   const QZString& detail) {
    ZebMessageBox(ZebLocalizedString("Quillomatics"), OpenErrorText(path, reason, context, detail));
}

// Does nothing when the widget has no runnable action for the event. The script's result is
// dropped, so a failing handler does not stop the caller's next steps.
void CApplication::RunGlobalAction(const char* event, const char* label, bool quiet) {
    ZebAction action;
    if (ZebWidgetRuntime::Instance().GetGlobalAction(QZString(event), action) && action.IsRunnable())
        (void)ZebJSRunAction(action, label, quiet);
}

// RunModal serves events while the dialog is open, so this method can be entered again from there;
// the second call only brings the open dialog to the front.
void CApplication::ShowWidgetPreferences() {
    if (m_openPreferencesDialog != nullptr) {
        m_openPreferencesDialog->BringToFront();
        return;
    }
    // Runs before GetPreferences is read below, so changes the script makes to the preferences can
    // still reach the dialog.
    RunGlobalAction("onWillChangePreferences", "Global/OnWillChangePreferences", false);
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    std::unique_ptr<ZebPreferencesDialog> dialog =
        ZebGetPreferencesDialogHost().CreateDialog(runtime.GetPreferences());
    // Without a dialog the widget has had onWillChangePreferences, but no onPreferencesChanged
    // follows. The same holds when the user does not confirm.
    if (!dialog) return;
    FocusMainWindow();
    m_preferencesDialogOpen = true;
    m_openPreferencesDialog = dialog.get();
    const bool confirmed = dialog->RunModal();
    // Cleared before the dialog is destroyed, so a later call cannot reach a dead dialog through
    // the plain pointer.
    m_openPreferencesDialog = nullptr;
    m_preferencesDialogOpen = false;
    dialog.reset();
    if (!confirmed) return;
    // The windows take the new values first, then they are saved, and the script hears of the
    // change last.
    ZebApplyWindowPreferences(runtime);
    ZebSavePreferences(runtime);
    RunGlobalAction("onPreferencesChanged", "Global/OnPreferencesChanged", false);
}

// Saves nothing without both a main window and a widget, so it has to run before the windows are
// closed.
void CApplication::SaveWidgetPreferences() {
    if (GetMainWidgetWindow() != nullptr && m_currentWidget) ZebSavePreferences(ZebWidgetRuntime::Instance());
}

void CApplication::FocusMainWindow() {
    QZWidgetWindow* main = GetMainWidgetWindow();
    if (main == nullptr || main->GetSurface() == nullptr) return;
    main->GetSurface()->raise();
    main->GetSurface()->requestActivate();
}

// The action is kept in a member because the timer runs it again at each tick. With an empty
// script no timer is made.
void CApplication::StartIdleAction() {
    ZebWidgetRuntime::Instance().GetGlobalAction(QZString("onIdle"), m_onIdleAction);
    if (m_onIdleAction.script.IsEmpty()) return;
    m_idleTimer = std::make_unique<QTimer>();
    QObject::connect(m_idleTimer.get(), &QTimer::timeout, this, [this] {
        // m_busy is shared with the onTimer action. A tick that arrives while either script waits
        // in a nested event loop is dropped, not made up for later.
        if (m_busy) return;
        m_busy = true;
        (void)ZebJSRunAction(m_onIdleAction, "Global/onIdle", true);
        m_busy = false;
    });
    m_idleTimer->start(s_timings.idleMs);
}

void CApplication::StartTimerAction() {
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    runtime.GetGlobalAction(QZString("onTimer"), m_onTimerAction);
    const float interval = runtime.GetGlobalActionInterval(QZString("onTimer"));
    // Written as a negated comparison so that a NaN interval is refused along with zero and
    // negative ones.
    if (m_onTimerAction.script.IsEmpty() || !(interval > 0.0f)) return;
    m_timerActionTimer = std::make_unique<QTimer>();
    QObject::connect(m_timerActionTimer.get(), &QTimer::timeout, this, [this] {
        if (m_busy) return;
        m_busy = true;
        (void)ZebJSRunAction(m_onTimerAction, "Global/onTimer", true);
        m_busy = false;
    });
    // The interval comes from the widget's file: held to the periods system timers take.
    m_timerActionTimer->start(ZebTimerService::PeriodFromSeconds(interval));
}

// Starts the same pair that OnCloseRequest starts again once the manager's in-process widget is
// gone.
void CApplication::StartBackgroundTimers() {
    m_lumivaneHotKeyRegistered = ZebGetLumivaneMode().RegisterHotKey();
    ArmUpdateCheck(s_timings.firstUpdateCheckMs);
    ZebLogVerbose("Background timers started: the Lumivane hot key and the update check");
}

// The callback is connected only when the timer is first made; connecting on each call would run
// several checks per timeout.
void CApplication::ArmUpdateCheck(int delayMs) {
    // One timer only: arming it again restarts it.
    if (!m_updateCheckTimer) {
        m_updateCheckTimer = std::make_unique<QTimer>();
        m_updateCheckTimer->setSingleShot(true);
        QObject::connect(m_updateCheckTimer.get(), &QTimer::timeout, this, [this] {
            ZebGetShellWindows().CheckForUpdate(true);
            // The timer is single-shot, so each check arms the next one. The period counts from
            // the return of CheckForUpdate, and checks started here cannot pile up.
            m_updateCheckTimer->start(s_timings.updateCheckPeriodMs);
        });
    }
    m_updateCheckTimer->start(delayMs);
}

// Queued, so a close asked for by the widget's own script runs from the event loop and not in the
// middle of that call.
void CApplication::PostCloseRequest() {
    QMetaObject::invokeMethod(
        this, [this] { OnCloseRequest(); }, Qt::QueuedConnection);
}

void CApplication::PostReloadRequest() {
    // Set before the close is posted, so the flag already stands when OnCloseRequest runs.
    m_reloadRequested = true;
    PostCloseRequest();
}

// A child only asks for its process to quit. The manager must go on running, so it unloads its
// widget and then starts its background work.
void CApplication::OnCloseRequest() {
    if (m_isChildProcess) {
        PostQuitRequest(0);
        return;
    }
    // The manager's in-process widget. A second request (closeWidget() inside onUnload) finds no
    // widget and leaves the background timers as the first one set them.
    if (!m_currentWidget) return;
    UnloadCurrentWidget();
    m_lumivaneHotKeyRegistered = ZebGetLumivaneMode().RegisterHotKey();
    ArmUpdateCheck(s_timings.firstUpdateCheckMs);
    ZebLogVerbose("Background timers started: the Lumivane hot key and the update check");
}

// The order matters: onUnload and the save need the windows and the loaded widget, and the script
// context goes last because the steps before it may still use it. Without a main window neither
// onUnload nor the save takes place.
void CApplication::UnloadCurrentWidget() {
    if (GetMainWidgetWindow() != nullptr) {
        RunGlobalAction("onUnload", "Global/OnUnload", false);
        SaveWidgetPreferences();
    }
    ZebCloseAllWindows();
    ZebWidgetRuntime::Instance().ResetLoadState();
    // Both timers go before the script context is destroyed, since their ticks run scripts.
    m_idleTimer.reset();
    m_timerActionTimer.reset();
    m_currentWidget = nullptr;
    m_preferenceContext.reset();
    if (m_scriptContextCreated) {
        ZebJSDestroyContext();
        // Cleared so that a second unload does not destroy the context twice.
        m_scriptContextCreated = false;
    }
}
