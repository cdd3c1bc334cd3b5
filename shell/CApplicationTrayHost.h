#pragma once
// CApplicationTrayHost: the manager's application object as the tray icon and its menu see it -
// its lists, its widget processes and the commands it carries out.
// Thread: the user-interface thread.
#include "shell/ZebTrayHost.h"

class CApplication;

class CApplicationTrayHost final : public ZebTrayHost {
public:
    explicit CApplicationTrayHost(CApplication& application) : m_application(application) {}

    Widgets GetRunningWidgets() override;
    Widgets GetRecentWidgets() override;
    bool IsWidgetLoaded(const ZebWidget& widget) override;
    bool IsWidgetProcessRunning(const ZebWidget& widget) override;
    void WidgetIsClosing(ZebWidget& widget) override;
    void CloseWidget(ZebWidget& widget) override;
    void ShowWidget(ZebWidget& widget) override;
    void ShowWidgetPreferences(ZebWidget& widget) override;
    void RevealWidget(const QZString& path) override;
    void OpenDocumentFile(const QZString& path) override;
    void LaunchWidget(const QZString& path) override;
    void ClearRecentWidgets() override;
    void ShowEngineAboutBox() override;
    bool IsLumivaneActive() override;
    void ToggleLumivane() override;
    bool IsLumivaneSettingsOpen() override;
    void ShowLumivanePreferences() override;
    void CheckForUpdate() override;
    void OpenURL(const QZString& url) override;
    void Quit() override;

private:
    CApplication& m_application;
};
