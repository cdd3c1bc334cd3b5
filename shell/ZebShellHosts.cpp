/*
 * Connects the lower layers to the application by small adapter objects that hold no state of
 * their own and pass calls on to the application object, the script functions or the shell
 * windows. ZebInstallShellHosts creates them together with the timer service and the secret store
 * and registers their addresses. After that, control comes in from the lower layers through those
 * interfaces.
 */
#include "shell/ZebShellHosts.h"

#include <memory>

#include "core/ZebPreferencesDialogHost.h"
#include "core/ZebTimerService.h"
#include "core/ZebWidgetRuntime.h"
#include "platform/ZebSecretStore.h"
#include "platform/processqt/ZebQtCategoryLog.h"
#include "platform/secret/ZebLibsecretStore.h"
#include "render/QZWidgetWindow.h"
#include "render/ZebElementEvents.h"
#include "render/ZebQtTimerService.h"
#include "render/ZebRenderElementFactory.h"
#include "render/ZebWindowPass.h"
#include "render/ZebWindowScriptHost.h"
#include "script/ZebJSConversions.h"
#include "script/ZebRedrawPass.h"
#include "script/services/ZebBgCommands.h"
#include "shell/CApplication.h"
#include "shell/ZebShellWindows.h"

namespace {

class WindowPass final : public ZebRedrawPass {
public:
    void Run() override { ZebUpdateCustomView(); }
};

class ScriptHost final : public ZebWindowScriptHost {
public:
    void SetGlobalString(const QZString& name, const QZString& value) override {
        if (!name.IsEmpty()) ZebJSSetGlobalString(name.c_str(), value);
    }
    bool TakeBackgroundCommand(unsigned id, BackgroundCommand& record) override {
        // The record is copied field by field from the script layer's type to the window layer's
        // own, and the result is true for any id.
        const ZebBgCommandInfo info = ZebTakeBgCommandInfo(static_cast<int>(id));
        record.target = info.target;
        record.command = info.command;
        record.output = info.output;
        return true;
    }
    void PostReloadWidget() override { CApplication::Instance().PostReloadRequest(); }
};

class PreferencesDialogHost final : public ZebPreferencesDialogHost {
public:
    void ShowMainWidgetWindow(bool show) override {
        QZWidgetWindow* window = CApplication::GetMainWidgetWindow();
        if (window == nullptr) return;
        // The runtime learns the wanted state before the window changes, also when the window is
        // already in that state.
        ZebWidgetRuntime::Instance().SetMainWindowVisible(show);
        if (!show) {
            window->ShowAnimated(false);
        } else if (window->IsVisible()) {
            window->BringToFront();
        } else {
            // The view is updated before the window appears; a window that is already visible is
            // only raised.
            ZebUpdateCustomView();
            window->ShowAnimated(true);
        }
    }
    void SetPreferencesDialogOpen(bool open) override {
        CApplication::Instance().SetPreferencesDialogOpen(open);
    }
    // The widget preferences dialog arrives with its own part of the shell.
    std::unique_ptr<ZebPreferencesDialog> CreateDialog(ZebPreferenceSet&) override { return nullptr; }
};

// The windows are looked up at each call, so an implementation installed after this presenter is
// still the one used.
void ShowWidgetAboutBox() { ZebGetShellWindows().ShowWidgetAboutBox(); }

}  // namespace

void ZebInstallShellHosts() {
    ZebForwardQtCategoryLog();
    ZebInstallRenderElementFactory();
    // The hosts are function statics because only their addresses are registered; locals would
    // dangle once this function returns.
    static ZebQtTimerService timers;
    ZebSetTimerService(&timers);
    static WindowPass pass;
    ZebSetRedrawPass(&pass);
    static ScriptHost scriptHost;
    ZebSetWindowScriptHost(&scriptHost);
    static PreferencesDialogHost preferencesDialogs;
    ZebSetPreferencesDialogHost(&preferencesDialogs);
    ZebSetAboutBoxPresenter(&ShowWidgetAboutBox);
    static ZebLibsecretStore secrets;
    ZebSetSecretStore(&secrets);
}
