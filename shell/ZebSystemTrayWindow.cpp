/*
 * Runs the tray icon, its menu and its balloon texts, turning the user's choices into calls on the
 * host. Opening the Qt menu emits aboutToShow, which refills it from BuildMenu; the chosen item's
 * callback then checks again what may have changed while the menu was open. The open-dialog flag
 * and the modifier source are shared between building the menu and carrying out its commands. A
 * single holder owns host and window, and the create and destroy functions keep the host alive
 * longer than the window that refers to it.
 */
#include "shell/ZebSystemTrayWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>

#include "core/ZebLocalizedString.h"
#include "core/ZebLog.h"
#include "core/ZebMessageBox.h"
#include "core/ZebRegistry.h"
#include "render/QZModalUI.h"
#include "render/ZebImageSources.h"
#include "render/ZebQtString.h"
#include "shell/ZebTrayHost.h"

Q_LOGGING_CATEGORY(lcTray, "quillomatics.tray")

namespace {

constexpr const char* kTitle = "Quillomatics";

QZString Localized(const char* key) { return ZebLocalizedString(key); }

// The kind stays at its default and the item's state is left to the caller, which adjusts it
// through items.back() right after adding it.
ZebTrayMenuItem Command(ZebTrayCommand command, const char* key, std::function<void()> activate) {
    ZebTrayMenuItem item;
    item.command = command;
    item.text = Localized(key);
    item.activate = std::move(activate);
    return item;
}

// Unlike a command's text, the widget's name is shown as it is, without a lookup in the localized
// strings.
ZebTrayMenuItem WidgetItem(ZebTrayCommand command, const QZRef<ZebWidget>& widget,
                           std::function<void()> activate) {
    ZebTrayMenuItem item;
    item.command = command;
    item.text = widget->GetName();
    item.widget = widget;
    item.activate = std::move(activate);
    return item;
}

ZebTrayMenuItem Submenu(const char* key, ZebTrayMenuItems items) {
    ZebTrayMenuItem item;
    item.kind = ZebTrayMenuItem::Kind::kSubmenu;
    item.text = Localized(key);
    item.items = std::move(items);
    return item;
}

// The first `length` UTF-16 units, less one where the cut would split a surrogate pair: half a
// character would reach the desktop as a broken one.
QString Cut(const QZString& text, int length) {
    const QString whole = ZebToQString(text);
    if (whole.size() <= length) return whole;
    // With length 127 and a high surrogate at index 126, the result has 126 units and the whole
    // pair is dropped.
    if (length > 0 && whole.at(length - 1).isHighSurrogate()) --length;
    return whole.left(length);
}

}  // namespace

// A null notifications argument gets the standard object, so ShowBalloon can use m_notifications
// without a test.
ZebSystemTrayWindow::ZebSystemTrayWindow(ZebTrayHost& host,
                                         std::unique_ptr<ZebDesktopNotifications> notifications)
    : m_host(host),
      m_notifications(notifications ? std::move(notifications) : std::make_unique<ZebDesktopNotifications>()),
      m_menu(std::make_unique<QMenu>()),
      m_modifiers([] { return QGuiApplication::queryKeyboardModifiers(); }) {
    // The menu is also the context object, so the connection, which captures this, ends when the
    // window's menu is destroyed.
    QObject::connect(m_menu.get(), &QMenu::aboutToShow, m_menu.get(),
                     [this] { ZebFillTrayMenu(*m_menu, BuildMenu()); });
}

ZebSystemTrayWindow::~ZebSystemTrayWindow() {
    // The icon goes before the menu it shows.
    m_icon.reset();
}

// The icon and its connection are made once; later calls only refresh the tip and show the icon
// again, so clicks are not handled twice.
void ZebSystemTrayWindow::AddTrayIcon() {
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>(ZebEngineIcon());
        m_icon->setContextMenu(m_menu.get());
        QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_menu.get(),
                         [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    }
    m_icon->setToolTip(Cut(Localized(kTitle), kMaxTipLength));
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !m_noTrayLogged) {
        m_noTrayLogged = true;
        qCWarning(lcTray,
                  "no notification area is available: the tray icon is not shown, balloon texts become "
                  "desktop notifications");
    }
    // Shown all the same: a tray that starts later takes the icon up.
    m_icon->show();
}

void ZebSystemTrayWindow::RemoveTrayIcon() {
    // Hiding keeps the object and its connection for the next AddTrayIcon.
    if (m_icon) m_icon->hide();
}

// Both ways of opening end in the same QMenu, and popup() emits aboutToShow too, so a left click
// also gets a freshly built menu.
void ZebSystemTrayWindow::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    // A right click or the context-menu key opens the context menu by itself; a left click opens
    // the same menu.
    if (reason == QSystemTrayIcon::Trigger) m_menu->popup(QCursor::pos());
}

void ZebSystemTrayWindow::ShowBalloon(const QZString& text) {
    const QZString title = Localized(kTitle);
    // An icon object can exist while hidden or without a tray, so its presence alone does not
    // decide; if one of the four tests fails, the text goes out as a desktop notification with the
    // same cuts and timeout.
    if (m_icon && m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable() &&
        QSystemTrayIcon::supportsMessages()) {
        m_icon->showMessage(Cut(title, kMaxBalloonTitleLength), Cut(text, kMaxBalloonLength),
                            QSystemTrayIcon::NoIcon, kBalloonTimeoutMs);
        return;
    }
    m_notifications->Notify(ZebFromQString(Cut(title, kMaxBalloonTitleLength)),
                            ZebFromQString(Cut(text, kMaxBalloonLength)), kBalloonTimeoutMs);
}

ZebTrayMenuItems ZebSystemTrayWindow::BuildMenu() {
    const Qt::KeyboardModifiers modifiers = m_modifiers();
    // The commands that open a dialog of their own wait while one is open.
    const bool dialogOpen = m_openDialogShown || m_host.IsLumivaneSettingsOpen();

    // Running widgets in list order; one whose process has gone moves to the recent list instead.
    const ZebTrayHost::Widgets loaded = m_host.GetRunningWidgets();
    ZebTrayHost::Widgets running;
    // The loop works on a copy, so WidgetIsClosing may change the host's list meanwhile. It walks
    // backwards and inserts at the front, which keeps the list order: from A, B, C with B gone, it
    // takes C, hands B over, takes A, and running becomes A, C.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
        if (!m_host.IsWidgetProcessRunning(**it)) {
            m_host.WidgetIsClosing(**it);
            continue;
        }
        running.insert(running.begin(), *it);
    }

    ZebTrayMenuItems items;
    items.push_back(
        Command(ZebTrayCommand::kAbout, "About Quillomatics", [this] { m_host.ShowEngineAboutBox(); }));
    items.push_back(
        Command(ZebTrayCommand::kGetMoreWidgets, "Get More Widgets...", [this] { OnGetMoreWidgets(); }));
    items.push_back(
        Command(ZebTrayCommand::kCheckForUpdates, "Check for Updates...", [this] { OnCheckForUpdates(); }));
    if (!running.empty()) {
        items.push_back(ZebTrayMenuItem::Separator());
        // The callback captures its own reference to the widget, so the object stays valid until
        // the item is chosen even if the host has dropped it; ActOnRunning then checks that it is
        // still loaded.
        for (const QZRef<ZebWidget>& widget : running)
            items.push_back(
                WidgetItem(ZebTrayCommand::kRunningWidget, widget, [this, widget] { ActOnRunning(widget); }));
    }
    items.push_back(ZebTrayMenuItem::Separator());
    items.push_back(Command(ZebTrayCommand::kOpenWidget, "Open Widget...", [this] { OnOpenWidget(); }));
    // This refers to the item added last, so it has to stay directly behind its push_back.
    items.back().enabled = !dialogOpen;

    ZebTrayMenuItems recentItems;
    // Read after the loop above, so a widget just handed to WidgetIsClosing already appears in
    // this same menu.
    const ZebTrayHost::Widgets recent = m_host.GetRecentWidgets();
    for (const QZRef<ZebWidget>& widget : recent) {
        // Only the path is captured: opening a recent entry starts a widget from its file and does
        // not need the old record.
        const QZString path = widget->GetPath();
        recentItems.push_back(WidgetItem(ZebTrayCommand::kRecentWidget, widget,
                                         [this, path] { m_host.OpenDocumentFile(path); }));
    }
    if (!recentItems.empty()) recentItems.push_back(ZebTrayMenuItem::Separator());
    recentItems.push_back(
        Command(ZebTrayCommand::kClearRecent, "Clear Menu", [this] { m_host.ClearRecentWidgets(); }));
    items.push_back(Submenu("Recent Widgets", std::move(recentItems)));

    // This item switches the Lumivane mode; the host's RevealWidget, which shows a file, is
    // reached by choosing a running widget with Shift held.
    items.push_back(
        Command(ZebTrayCommand::kRevealWidgets, "Reveal Widgets", [this] { m_host.ToggleLumivane(); }));
    items.back().enabled = !dialogOpen;
    items.push_back(ZebTrayMenuItem::Separator());
    items.push_back(
        Command(ZebTrayCommand::kLumivanePreferences, "Preferences...", [this] { OnLumivanePreferences(); }));
    items.back().enabled = !dialogOpen;

    ZebTrayMenuItems preferenceItems;
    for (const QZRef<ZebWidget>& widget : running) {
        // The list was taken when the menu opened, so the callback asks again whether the widget
        // is loaded before showing its preferences.
        preferenceItems.push_back(WidgetItem(ZebTrayCommand::kWidgetPreferences, widget, [this, widget] {
            if (m_host.IsWidgetLoaded(*widget)) m_host.ShowWidgetPreferences(*widget);
        }));
    }
    // Without a running widget the submenu holds a placeholder that does nothing.
    if (preferenceItems.empty())
        preferenceItems.push_back(
            Command(ZebTrayCommand::kWidgetPreferencesPlaceholder, "Preferences", nullptr));
    items.push_back(Submenu("Widget Preferences", std::move(preferenceItems)));

    items.push_back(ZebTrayMenuItem::Separator());
    // Offered only while Control and Shift are both held as the menu opens.
    if (modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::ShiftModifier)) {
        items.push_back(Command(ZebTrayCommand::kDebugMode, "Debug Mode", [this] { OnDebugMode(); }));
        // The check mark reflects the stored setting at this moment; OnDebugMode reads the setting
        // again before it inverts it.
        bool debugMode = false;
        ZebRegReadBool(QZString(kZebRegDebugMode), debugMode, false);
        items.back().checkable = true;
        items.back().checked = debugMode;
    }
    items.push_back(Command(ZebTrayCommand::kQuit, "Quit Quillomatics", [this] { OnQuit(); }));
    items.back().enabled = !dialogOpen;
    return items;
}

void ZebSystemTrayWindow::ActOnRunning(const QZRef<ZebWidget>& widget) {
    // The keys are read when the item is chosen, not when the menu opened. With Control and Shift
    // both held, Control is tested first and the widget is closed.
    const Qt::KeyboardModifiers modifiers = m_modifiers();
    // The widget may have closed while the menu was open; then the item has nothing to act on.
    if (!m_host.IsWidgetLoaded(*widget)) return;
    if (modifiers.testFlag(Qt::ControlModifier)) {
        m_host.CloseWidget(*widget);
    } else if (modifiers.testFlag(Qt::ShiftModifier)) {
        m_host.RevealWidget(widget->GetPath());
    } else {
        m_host.ShowWidget(*widget);
    }
}

void ZebSystemTrayWindow::LeaveLumivane() {
    // The host offers only a toggle, so without this test the call would switch the mode on when
    // it is off.
    if (m_host.IsLumivaneActive()) m_host.ToggleLumivane();
}

void ZebSystemTrayWindow::OnOpenWidget() {
    // The menu disables the item while the dialog is open, but this method is public and can be
    // called directly, so it refuses a second dialog itself.
    if (m_openDialogShown) return;
    QZModalUI::FileRequest request;
    request.kind = QZModalUI::FileKind::Open;
    request.title = Localized("Open Widget");
    request.filter = Localized("Quillomatics Widget") + QZString(" (*.widget *.zeb)");
    request.onTop = true;
    // The flag covers just the time the dialog is open, when BuildMenu disables the commands that
    // depend on it. It is cleared before the path is tested, so cancelling enables them again too.
    m_openDialogShown = true;
    const std::optional<QZString> path = QZModalUI::ChooseFile(request);
    m_openDialogShown = false;
    if (!path) return;
    ZebLogPrint("SystemTray: OpenWidget opening path: %s", path->c_str());
    m_host.LaunchWidget(*path);
}

void ZebSystemTrayWindow::OnGetMoreWidgets() {
    LeaveLumivane();
    QZString url;
    // The stored setting takes precedence over the built-in address, which is passed as the
    // default.
    ZebRegReadString(QZString(kGalleryUrlSetting), url, QZString(kDefaultGalleryUrl));
    m_host.OpenURL(url);
}

void ZebSystemTrayWindow::OnCheckForUpdates() {
    LeaveLumivane();
    const int answer =
        ZebMessageBox(Localized(kTitle),
                      Localized("Do you want to contact the Quillomatics web site to check for updates?"),
                      Localized("Yes"), Localized("No"));
    // Only 1, the first button, counts as agreement; any other result leaves the check undone.
    if (answer == 1) m_host.CheckForUpdate();
}

void ZebSystemTrayWindow::OnLumivanePreferences() {
    LeaveLumivane();
    m_host.ShowLumivanePreferences();
}

void ZebSystemTrayWindow::OnDebugMode() {
    bool debugMode = false;
    // The value comes from the store and not from the menu's check mark, so a change made while
    // the menu was open is respected. A missing setting reads as false, and the first use stores
    // true.
    ZebRegReadBool(QZString(kZebRegDebugMode), debugMode, false);
    ZebRegWriteBool(QZString(kZebRegDebugMode), !debugMode);
}

void ZebSystemTrayWindow::OnQuit() {
    // Control is sampled before the mode is left and before any question appears, so releasing the
    // key later does not matter. When it is held, ConfirmQuit is not called at all.
    const bool control = m_modifiers().testFlag(Qt::ControlModifier);
    LeaveLumivane();
    if (control || ConfirmQuit()) m_host.Quit();
}

bool ZebSystemTrayWindow::ConfirmQuit() {
    if (m_host.GetRunningWidgets().empty()) return true;
    const QZString text = Localized("Are you sure you want to quit?") + QZString("\n\n") +
                          Localized("Quitting Quillomatics will cause all open Widgets to close.");
    return ZebMessageBox(Localized(kTitle), text, Localized("Yes"), Localized("No")) == 1;
}

namespace {

// Members are destroyed in reverse order, so the window goes before the host it refers to, even if
// the holder is only torn down at process exit.
struct TrayWindowHolder {
    std::unique_ptr<ZebTrayHost> host;
    std::unique_ptr<ZebSystemTrayWindow> window;
};

TrayWindowHolder& Holder() {
    static TrayWindowHolder holder;
    return holder;
}

}  // namespace

void ZebCreateSystemTrayWindow(std::unique_ptr<ZebTrayHost> host) {
    TrayWindowHolder& holder = Holder();
    // A second call keeps the existing window, and the host passed in is destroyed when the
    // function returns.
    if (holder.window || !host) return;
    holder.host = std::move(host);
    holder.window = std::make_unique<ZebSystemTrayWindow>(*holder.host);
    ZebSetTrayIcon(holder.window.get());
}

ZebSystemTrayWindow* ZebGetSystemTrayWindow() { return Holder().window.get(); }

void ZebDestroySystemTrayWindow() {
    TrayWindowHolder& holder = Holder();
    if (!holder.window) return;
    // The registered pointer is withdrawn first, so nothing reaches the window through it during
    // the teardown. The host goes last because the window keeps a plain reference to it;
    // afterwards a new window can be created.
    ZebSetTrayIcon(nullptr);
    holder.window->RemoveTrayIcon();
    holder.window.reset();
    holder.host.reset();
}
