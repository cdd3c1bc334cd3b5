#pragma once
// ZebSystemTrayWindow: the manager's notification-area icon with its menu and balloon texts, on
// QSystemTrayIcon (a StatusNotifierItem where the desktop runs a host for them, the XEmbed tray
// otherwise). A left or right click, or the context-menu key, opens the menu, which is built anew
// from the manager's lists each time it opens (ZebTrayMenu); a running widget whose process has
// gone moves to the recent list then. Balloon texts show at the icon where the tray can show them,
// and as desktop notifications where it cannot (no tray, or a tray without messages). Without any
// tray the manager still runs: the icon is simply not seen, which is logged once, and the menu's
// commands stay reachable through BuildMenu.
// The manager's messages from its children and from second starts arrive through its tray
// endpoint, which the application object holds; this class is only the icon's side.
// Thread: the user-interface thread.
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "shell/ZebDesktopNotifications.h"
#include "shell/ZebTrayIcon.h"
#include "shell/ZebTrayMenu.h"

class QMenu;
class ZebTrayHost;

class ZebSystemTrayWindow final : public ZebTrayIcon {
public:
    // Cuts the platform's icon record makes; kept so texts look alike wherever they show.
    static constexpr int kMaxTipLength = 127;
    static constexpr int kMaxBalloonLength = 255;
    static constexpr int kMaxBalloonTitleLength = 63;
    static constexpr int kBalloonTimeoutMs = 10000;
    // The gallery page "Get More Widgets..." opens: the setting, and its default.
    static constexpr const char* kGalleryUrlSetting = "GalleryURL";
    static constexpr const char* kDefaultGalleryUrl = "https://widgets.quillomatics.example/gallery";

    // The host must outlive the window.
    explicit ZebSystemTrayWindow(ZebTrayHost& host,
                                 std::unique_ptr<ZebDesktopNotifications> notifications = nullptr);
    ~ZebSystemTrayWindow() override;

    // --- ZebTrayIcon
    void AddTrayIcon() override;
    void RemoveTrayIcon() override;
    void ShowBalloon(const QZString& text) override;

    // The menu as it would open now (with the keyboard's modifiers as they are now). Building it
    // moves running widgets whose process has gone to the recent list.
    ZebTrayMenuItems BuildMenu();
    // The icon's Qt menu, filled on each opening.
    QMenu& Menu() const { return *m_menu; }
    bool IsOpenDialogShown() const { return m_openDialogShown; }

    // Where the keyboard's modifiers are read, when the menu opens and when an item is chosen
    // (the desktop's state unless replaced).
    void SetModifierSource(std::function<Qt::KeyboardModifiers()> source) { m_modifiers = std::move(source); }

    // The commands of the menu.
    void OnOpenWidget();
    void OnQuit();
    void OnCheckForUpdates();
    void OnGetMoreWidgets();
    void OnLumivanePreferences();
    void OnDebugMode();
    // True when the manager may quit: at once with no widget loaded, else when the user agrees.
    bool ConfirmQuit();

private:
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    void LeaveLumivane();
    void ActOnRunning(const QZRef<ZebWidget>& widget);

    ZebTrayHost& m_host;
    std::unique_ptr<ZebDesktopNotifications> m_notifications;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::function<Qt::KeyboardModifiers()> m_modifiers;
    bool m_openDialogShown = false;
    bool m_noTrayLogged = false;
};

// The manager's one tray window: made at its start, with the application object as its host, and
// installed as its tray icon (ZebSetTrayIcon); gone at its end, icon first. Null before, after and
// in children.
void ZebCreateSystemTrayWindow(std::unique_ptr<ZebTrayHost> host);
ZebSystemTrayWindow* ZebGetSystemTrayWindow();
void ZebDestroySystemTrayWindow();
