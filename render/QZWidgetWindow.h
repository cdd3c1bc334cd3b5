#pragma once
// QZWidgetWindow: the window of a widget's window element (ZebObjWindow). On top of the layered
// window it gives the element's position and size as the window's geometry (-1: placed on first
// display, sized to the content), window levels (below other windows, normal, above them, above and
// ignoring the mouse, shown only in the Lumivane mode), the Lumivane mode itself, the widget's
// mouse, key, focus, wake and screen events, the context menu with the widget's own items, saving
// the window as a PNG image, the title other processes find the widget by, and the window's
// positions per monitor in the settings store.
//
// A widget window without an element behaves as a plain QZWindow. Menus are built as entry lists
// (ZebMenu) and shown by a presenter, which tests replace. Focus: the process counts its widget
// windows that have focus, so the widget's global "onGainFocus" runs when the first one gains it and
// "onLoseFocus" when the last one loses it; a window gains focus when it is pressed or brought to the
// front, and loses it when it is deactivated or destroyed.
//
// Ownership: the window element owns its widget window and ends it with Dispose, which destroys the
// native window and deletes the object once no handler of the window is running. The process-wide
// records (main widget window, last-clicked window) forget a window when it is destroyed. Thread: the
// user-interface thread; PostBgCommandDone alone may be called from any thread.
//
// The implementation is split by concern: QZWidgetWindow.cpp (life, geometry, rendering),
// QZWidgetWindowLevels.cpp, QZWidgetWindowInput.cpp (mouse, keys, focus, wake, screens),
// QZWidgetWindowMenu.cpp, QZWidgetWindowCommands.cpp, QZWidgetWindowPositions.cpp and
// QZWidgetWindowImage.cpp.
#include <QPoint>
#include <functional>
#include <map>
#include <vector>

#include "core/QZString.h"
#include "core/ZebElementWindow.h"
#include "render/QZWindow.h"
#include "render/ZebMenuEntry.h"

class ZebObjContextMenuItem;
class ZebObject;
class ZebObjWindow;
class ZebWindowElement;

class QZWidgetWindow final : public QZWindow, public ZebElementWindow {
public:
    // Commands of the window's menus.
    static constexpr unsigned kCommandAbout = 57664;
    static constexpr unsigned kCommandCloseWidget = 33000;
    static constexpr unsigned kCommandPreferences = 33002;
    static constexpr unsigned kCommandReloadWidget = 33017;
    static constexpr unsigned kCommandSaveImage = 33018;
    // The widget's own menu items take ids from here, at most up to the last.
    static constexpr unsigned kFirstItemCommand = 34000;
    static constexpr unsigned kLastItemCommand = 35000;
    // Levels.
    static constexpr int kLevelBelow = 1;
    static constexpr int kLevelNormal = 2;
    static constexpr int kLevelTopMost = 3;
    static constexpr int kLevelFloating = 4;
    static constexpr int kLevelLumivane = 5;

    // Shows a menu at a screen point and returns the command chosen (0: none).
    using MenuPresenter = std::function<unsigned(QZWidgetWindow& window, const ZebMenu& menu, QPoint screen)>;

    // A widget window for the element (null: a plain window), not yet created.
    explicit QZWidgetWindow(ZebObjWindow* element);
    ~QZWidgetWindow() override;

    // Creates the native window, hidden, titled after the process's widget record.
    bool CreateWidgetWindow();

    ZebObjWindow* GetElement() const { return m_element; }
    // The widget window of a window element, or null.
    static QZWidgetWindow* Of(const ZebWindowElement* element);

    // --- ZebElementWindow ---
    void Dispose() override;
    QZEdgeRect GetWindowFrame() const override;
    void SetX(int x) override;
    void SetY(int y) override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    int GetWindowOpacity() const override { return GetOpacity(); }
    void SetWindowOpacity(int opacity) override { SetOpacity(opacity); }
    int GetLevel() const override { return m_level; }
    void SetLevel(int level) override;
    void SetLocked(bool locked) override { m_locked = locked; }
    void RestorePosition() override;
    void ShowAnimated(bool show) override;
    void SetWindowName(const QZString& name) override { m_windowName = name; }
    void MarkMainWidgetWindow() override;
    void AttachView(ZebElementView& view) override;
    void DetachView(ZebElementView& view) override;
    void SetKeyFocus(ZebElementView* view) override;

    int GetStoredX() const { return m_storedX; }
    int GetStoredY() const { return m_storedY; }
    int GetStoredWidth() const { return m_storedWidth; }
    int GetStoredHeight() const { return m_storedHeight; }
    bool IsLocked() const { return m_locked; }
    int GetAppliedLevel() const { return m_appliedLevel; }
    const QZString& GetWindowName() const { return m_windowName; }

    // --- Levels and the Lumivane mode (QZWidgetWindowLevels.cpp) ---
    // Makes the native window reflect the level (unless it does already and force is false).
    void ApplyLevel(bool force);
    void SetLumivaneMode(bool on);
    bool IsInLumivaneMode() const { return m_lumivaneMode; }
    // Every widget window of the process enters or leaves the Lumivane mode.
    static void SetLumivaneModeOfAll(bool on);

    // --- Focus (QZWidgetWindowInput.cpp) ---
    bool HasFocus() const { return m_hasFocus; }
    static int GetFocusedWindowCount();
    // Shows the element, raises and activates the window, and gains focus once it is active.
    void BringToFront();
    // The process resumed from sleep: every widget window runs the widget's "onWakeFromSleep".
    static void NotifyResumeFromSleep();

    // The script's sleep: the window's animations run on the calling thread for the time, the window
    // drawn after each tick. A script run from them that removes the window leaves the object until
    // the sleep has returned.
    void SleepRunningAnimations(int milliseconds);

    // --- Menus and commands (QZWidgetWindowMenu.cpp, QZWidgetWindowCommands.cpp) ---
    // The context menu for a right press at the window point, with the widget's items (their
    // "onContextMenu" handlers run first).
    ZebMenu BuildContextMenu(int x, int y);
    // The menu of the items, in order.
    ZebMenu BuildItemsMenu(const std::vector<ZebObjContextMenuItem*>& items);
    // Shows the menu of the items at the window point and runs the one chosen.
    void ShowItemsMenu(const std::vector<ZebObjContextMenuItem*>& items, int x, int y);
    // What choosing a command of the window's menus does.
    void RunCommand(unsigned command);
    // Asks the application to close the widget once the running handler has returned (the close
    // command, and the script's closeWidget()).
    void OnCloseWidget();
    static MenuPresenter SetMenuPresenter(MenuPresenter presenter);
    // The command's background shell command finished: its output goes to the script global the
    // command named and the widget's "onRunCommandInBgComplete" runs.
    void OnBgCommandDone(unsigned id);
    // Asks the main widget window to handle the finished command on the user-interface thread.
    // Thread-safe.
    static void PostBgCommandDone(unsigned id);

    // --- Positions and the image (QZWidgetWindowPositions.cpp, QZWidgetWindowImage.cpp) ---
    // "Widgets\<widget>\Windows\<window name>\" below the engine's key; empty without a name.
    QZString GetSettingsKey() const;
    // The positions older engines stored for the widget's first window.
    void ReadLegacyPositions(std::vector<QZWindowPosition>& list) const;
    // Asks for a file name and saves the window's image there as PNG.
    void SaveImageAs();
    // Draws the view tree at the size of the last render and saves it as PNG; false on failure.
    bool SaveImageTo(const QZString& path);

    // The process's records.
    static QZWidgetWindow* GetMainWidgetWindow();
    static QZWidgetWindow* GetLastClickedWindow();
    static const std::vector<QZWidgetWindow*>& GetAllWidgetWindows();

    // --- QZWindow ---
    QPoint GetOrigin() override;
    QSize GetContentSize() override;
    void Render() override;
    int GetMaxOpacity() const override { return 255; }
    std::vector<QZView*> GetViews() const override;
    void OnScreenChanged() override;
    void SavePosition() override;
    void OnFirstDisplay() override;
    bool WantsMultiClick() override;
    bool OnMouseDown(int x, int y) override;
    bool OnMouseUp(int x, int y) override;
    bool OnMultiClick(int x, int y, int clicks) override;
    void OnMouseEnter() override;
    void OnMouseExit() override;
    void OnKeyDown() override;
    void OnKeyUp() override;
    bool CanDrag() override;
    void OnWindowPosChanged() override;
    void OnRightButtonDown(int x, int y) override;
    bool IgnoresMouse() override;
    void OnLeftButtonDown() override;
    void OnLeftButtonUp() override;
    void OnWindowActivated() override;
    void OnWindowDeactivated() override;

protected:
    bool event(QEvent* event) override;

private:
    // Counts a script run (or anything that may run one) of this window, so that a Dispose from
    // inside it leaves the native window and the object until the outermost one has returned.
    class HandlerScope {
    public:
        explicit HandlerScope(QZWidgetWindow& window) : m_window(window) { ++m_window.m_handlerDepth; }
        ~HandlerScope() {
            if (--m_window.m_handlerDepth == 0 && m_window.m_disposePending) m_window.FinishDispose();
        }
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        QZWidgetWindow& m_window;
    };

    // What the process keeps of its widget windows: all of them, the main one, the last clicked, how
    // many have focus, whether one is applying its level, the menu presenter.
    struct ProcessRecords {
        std::vector<QZWidgetWindow*> windows;
        QZWidgetWindow* mainWindow = nullptr;
        QZWidgetWindow* lastClicked = nullptr;
        int focused = 0;
        bool applyingLevel = false;
        MenuPresenter presenter;
    };
    static ProcessRecords& Records();
    // Whether the window is still one of the process's (a handler may have destroyed it).
    static bool IsLive(const QZWidgetWindow* window);

    // Raises the event on the element; true when an action ran.
    bool Trigger(const QZString& event, bool allowGlobal);
    // Runs the widget's global action of the event under the label, when it has one.
    void RunGlobalAction(const char* event, const char* label);
    bool ElementHasAction(const QZString& event) const;
    // The process's records forget the window; its focus leaves the count.
    void ForgetWindow();
    // The end of a Dispose that came while a handler of the window was running.
    void FinishDispose();
    void GainFocus();
    void LoseFocus();
    void OnResumeFromSleep();
    void ShowContextMenu(int x, int y);
    // Adds the element's menu items (after its "onContextMenu" handler); true when it had a handler
    // or items.
    bool AddItemsOf(ZebObject& element, ZebMenu& items, bool& added);
    // The item entry of a menu; "-" titles make separators.
    void AddItemEntry(ZebObjContextMenuItem& item, ZebMenu& menu);
    void SelectItem(unsigned command);
    bool IsListedItem(const ZebObjContextMenuItem* item) const;
    bool LevelIgnoresMouse() const { return m_level == kLevelFloating && !m_lumivaneMode; }

    ZebObjWindow* m_element;
    QZString m_windowName;
    bool m_legacyPositions = false;
    int m_storedX = -1;
    int m_storedY = -1;
    int m_storedWidth = -1;
    int m_storedHeight = -1;
    bool m_locked = false;
    int m_level = kLevelNormal;
    int m_appliedLevel = kLevelNormal;
    bool m_positionsRestored = false;
    bool m_firstDisplayPending = true;
    bool m_lumivaneMode = false;
    bool m_hasFocus = false;
    bool m_bringToFront = false;
    // The items of the menu last built: the items menu's, or the context menu's (which must still be
    // listed by an element of the window when chosen).
    std::map<unsigned, ZebObjContextMenuItem*> m_commandMap;
    bool m_itemsMenu = false;
    unsigned m_nextCommandId = kFirstItemCommand;
    int m_handlerDepth = 0;
    bool m_disposePending = false;
};

// The widget window the user last clicked, or null (none, or destroyed since).
QZWidgetWindow* ZebGetLastClickedWindow();
// "Quillomatics-" and the name of the process's widget record; empty without one.
QZString ZebMakeWindowTitle();
// A created widget window for the element, as the element owns it.
ZebElementWindowPtr ZebCreateWidgetWindow(ZebObjWindow& element);
