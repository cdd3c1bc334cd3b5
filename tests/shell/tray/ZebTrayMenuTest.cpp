// The tray menu as data: what it holds for the manager's lists and state, and what its items do.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <optional>
#include <string>
#include <vector>

#include "TrayTestSupport.h"
#include "core/ZebLog.h"
#include "core/ZebLogContext.h"
#include "core/ZebLogSink.h"
#include "core/ZebRegistry.h"
#include "render/QZModalUI.h"
#include "shell/ZebSystemTrayWindow.h"
#include "shell/ZebTrayMenu.h"

namespace {

using tray_test::FakeTrayHost;
using tray_test::Widget;

// These lines start the menu in every row of the table test, so the rows spell out only what
// follows.
constexpr const char* kHead =
    "About Quillomatics\n"
    "Get More Widgets...\n"
    "Check for Updates...\n";

// Sets up a tray over a fake host, with the held modifier keys as a plain variable. Tests change
// the host's lists or the modifiers, build the menu as data and activate its items directly, so no
// menu has to appear on screen.
class TrayMenuTest : public ::testing::Test {
protected:
    TrayMenuTest() : tray(host) {
        // The lambda reads the variable at each call, so assigning to modifiers takes effect even
        // for a menu that is already built.
        tray.SetModifierSource([this] { return modifiers; });
        // The setting is stored outside the fixture, so it is put back to off before each test.
        ZebRegWriteBool(QZString(kZebRegDebugMode), false);
    }

    // The item of that text, at the top level or in a submenu.
    static const ZebTrayMenuItem* Find(const ZebTrayMenuItems& items, const std::string& text) {
        for (const ZebTrayMenuItem& item : items) {
            // Searches depth first and returns the first command with that text. A running widget
            // "B" is therefore found at the top level, before its namesake under Widget
            // Preferences. Submenu titles never match, as they aren't commands, but their items
            // are searched.
            if (item.kind == ZebTrayMenuItem::Kind::kCommand && item.text.ToStdString() == text) return &item;
            if (const ZebTrayMenuItem* inner = Find(item.items, text)) return inner;
        }
        return nullptr;
    }
    // The item points into items, so a temporary menu passed here lives just long enough for the
    // activation. A failed assertion leaves only this helper, and the calling test goes on.
    void Click(const ZebTrayMenuItems& items, const std::string& text) {
        const ZebTrayMenuItem* item = Find(items, text);
        ASSERT_NE(item, nullptr) << text;
        if (item->activate) item->activate();
    }

    // Declared before tray, which is constructed with a reference to it.
    FakeTrayHost host;
    ZebSystemTrayWindow tray;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

TEST_F(TrayMenuTest, TheMenuFollowsTheListsAndTheState) {
    // The expected text has one line per item: "-" is a separator, " >" marks a submenu, and its
    // items follow indented by two spaces. With nothing running, the widget section and its
    // separator drop out and Widget Preferences holds a single "Preferences".
    struct Row {
        const char* what;
        int loaded;
        int recent;
        Qt::KeyboardModifiers held;
        bool debugMode;
        bool settingsOpen;
        std::string expected;  // after the head
    } rows[] = {
        {"no widget", 0, 0, Qt::NoModifier, false, false,
         "-\nOpen Widget...\nRecent Widgets >\n  Clear Menu\nReveal Widgets\n-\nPreferences...\n"
         "Widget Preferences >\n  Preferences\n-\nQuit Quillomatics\n"},
        {"one running, one recent", 1, 1, Qt::NoModifier, false, false,
         "-\nW1\n-\nOpen Widget...\nRecent Widgets >\n  R1\n  -\n  Clear Menu\nReveal Widgets\n-\n"
         "Preferences...\nWidget Preferences >\n  W1\n-\nQuit Quillomatics\n"},
        {"twelve running in list order, ten recent newest first", 12, 10, Qt::NoModifier, false, false,
         "-\nW1\nW2\nW3\nW4\nW5\nW6\nW7\nW8\nW9\nW10\nW11\nW12\n-\nOpen Widget...\nRecent Widgets >\n"
         "  R1\n  R2\n  R3\n  R4\n  R5\n  R6\n  R7\n  R8\n  R9\n  R10\n  -\n  Clear Menu\nReveal Widgets\n-\n"
         "Preferences...\nWidget Preferences >\n  W1\n  W2\n  W3\n  W4\n  W5\n  W6\n  W7\n  W8\n  W9\n  W10\n"
         "  W11\n  W12\n-\nQuit Quillomatics\n"},
        {"Debug Mode with Control and Shift, checked as stored", 0, 0,
         Qt::ControlModifier | Qt::ShiftModifier, true, false,
         "-\nOpen Widget...\nRecent Widgets >\n  Clear Menu\nReveal Widgets\n-\nPreferences...\n"
         "Widget Preferences >\n  Preferences\n-\nDebug Mode (checked)\nQuit Quillomatics\n"},
        {"not with Control alone", 0, 0, Qt::ControlModifier, true, false,
         "-\nOpen Widget...\nRecent Widgets >\n  Clear Menu\nReveal Widgets\n-\nPreferences...\n"
         "Widget Preferences >\n  Preferences\n-\nQuit Quillomatics\n"},
        {"a settings dialog open", 0, 0, Qt::NoModifier, false, true,
         "-\nOpen Widget... (disabled)\nRecent Widgets >\n  Clear Menu\nReveal Widgets (disabled)\n-\n"
         "Preferences... (disabled)\nWidget Preferences >\n  Preferences\n-\nQuit Quillomatics (disabled)\n"},
    };
    for (const Row& row : rows) {
        // The host is shared by all rows, so both lists are emptied before they are filled again.
        host.loaded.clear();
        host.recent.clear();
        for (int i = 1; i <= row.loaded; ++i) host.loaded.push_back(Widget("W" + std::to_string(i)));
        for (int i = 1; i <= row.recent; ++i) host.recent.push_back(Widget("R" + std::to_string(i)));
        modifiers = row.held;
        host.lumivaneSettingsOpen = row.settingsOpen;
        // Debug mode is also stored as on in the row with Control alone, which shows that the
        // keys, not the setting, decide whether the item appears.
        ZebRegWriteBool(QZString(kZebRegDebugMode), row.debugMode);
        EXPECT_EQ(ZebDescribeTrayMenu(tray.BuildMenu()).ToStdString(), kHead + row.expected) << row.what;
    }
}

// Building the menu first reports dead widgets as closing and then lists the rest. Here loaded {A,
// B, C} with B dead becomes {A, C}, and recent becomes {B}, so the same menu already shows B in
// its new place.
TEST_F(TrayMenuTest, ARunningWidgetWhoseProcessHasGoneMovesToTheRecentListAsTheMenuOpens) {
    // These references keep the widgets alive, so the bare pointer put into dead stays valid.
    const QZRef<ZebWidget> a = Widget("A"), b = Widget("B"), c = Widget("C");
    host.loaded = {a, b, c};
    host.dead.insert(b.Get());
    const ZebTrayMenuItems menu = tray.BuildMenu();
    EXPECT_EQ(host.calls, std::vector<std::string>{"closing B"});
    const std::string text = ZebDescribeTrayMenu(menu).ToStdString();
    // The separators are part of the searched text, so it matches only if A and C are the whole
    // section.
    EXPECT_NE(text.find("-\nA\nC\n-\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Recent Widgets >\n  B\n  -\n"), std::string::npos) << text;
}

// Items act on the widget they were made for: not on whatever took its place in the list.
TEST_F(TrayMenuTest, AClickActsOnTheItemsOwnWidgetAfterTheListsChanged) {
    const QZRef<ZebWidget> a = Widget("A"), b = Widget("B"), c = Widget("C"), d = Widget("D");
    host.loaded = {a, b, c};
    host.dead.insert(a.Get());  // pruned while the menu is built: B and C move up in the list
    const ZebTrayMenuItems menu = tray.BuildMenu();
    // Drops the "closing A" entry that building the menu has just recorded.
    host.calls.clear();

    // The modifiers are read at the click, not when the menu is built: one menu shows with no key,
    // closes with Control and reveals with Shift.
    Click(menu, "B");
    modifiers = Qt::ControlModifier;
    Click(menu, "C");
    modifiers = Qt::ShiftModifier;
    Click(menu, "B");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"show B", "close C", "reveal /nowhere/B.widget"}));

    // B closes and D opens while the menu is open: B's items do nothing, C's still reach C.
    host.calls.clear();
    // The menu was built for {B, C}; the list is now {C, D}. Items that went by position would
    // send B's click to C and C's click to D. B itself is still alive through b, but it is no
    // longer loaded, so its item has nothing to act on.
    host.loaded = {c, d};
    modifiers = Qt::ControlModifier;
    Click(menu, "B");
    modifiers = Qt::NoModifier;
    Click(menu, "C");
    const ZebTrayMenuItem* preferences = nullptr;
    // Find returns commands only, so the submenu is looked up by hand.
    for (const ZebTrayMenuItem& item : menu)
        if (item.kind == ZebTrayMenuItem::Kind::kSubmenu && item.text == QZString("Widget Preferences"))
            preferences = &item;
    ASSERT_NE(preferences, nullptr);
    // Runs the items of both B and C; only C is still loaded, so only C's preferences open.
    for (const ZebTrayMenuItem& item : preferences->items) item.activate();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"show C", "preferences C"}));

    // A recent item opens its own path.
    host.calls.clear();
    // A was pruned into the recent list while the menu was built, so the only item with its name
    // is the one in the recent submenu.
    Click(menu, "A");
    EXPECT_EQ(host.calls, std::vector<std::string>{"open /nowhere/A.widget"});
}

TEST_F(TrayMenuTest, TheFixedCommands) {
    const QZRef<ZebWidget> a = Widget("A");
    host.recent = {a};
    // The clicks below depend on this start and on their order. The gallery turns the mode off,
    // Reveal Widgets turns it on again, and Preferences turns it off before opening the settings,
    // which gives three "lumivane" entries. The placeholder "Preferences" under Widget Preferences
    // adds no entry.
    host.lumivaneActive = true;
    const ZebTrayMenuItems menu = tray.BuildMenu();
    // Answers Yes to the update question, without which "update check" would not be recorded.
    tray_test::AnsweringMessageBox boxes(1);
    for (const char* text : {"About Quillomatics", "Get More Widgets...", "Check for Updates...",
                             "Reveal Widgets", "Preferences...", "Preferences", "Clear Menu"})
        Click(menu, text);
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "about",
                              "lumivane",  // the gallery leaves the Lumivane mode first
                              "url " + std::string(ZebSystemTrayWindow::kDefaultGalleryUrl),
                              "update check",
                              "lumivane",  // Reveal Widgets turns it on
                              "lumivane",  // and the Lumivane settings leave it first
                              "lumivane preferences",
                              "clear recent",
                          }));
    // Of all the clicks above, only the update check may ask something.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(
        boxes.shown[0],
        "Quillomatics | Do you want to contact the Quillomatics web site to check for updates? | [Yes] [No]");

    // Debug Mode turns the stored setting over.
    modifiers = Qt::ControlModifier | Qt::ShiftModifier;
    // The menu built earlier has no Debug Mode item, because no keys were held then, so each click
    // builds a new one.
    Click(tray.BuildMenu(), "Debug Mode");
    bool debugMode = false;
    ZebRegReadBool(QZString(kZebRegDebugMode), debugMode, false);
    EXPECT_TRUE(debugMode);
    Click(tray.BuildMenu(), "Debug Mode");
    // debugMode is still true from the read before, so a read that left it untouched would fail
    // the check below.
    ZebRegReadBool(QZString(kZebRegDebugMode), debugMode, false);
    EXPECT_FALSE(debugMode);
}

TEST_F(TrayMenuTest, QuitAsksOnlyWhileWidgetsRunAndNeverWithControlHeld) {
    // The answers are 1 for Yes, 2 for No and 0 for a closed box. The two rows that expect no
    // question carry the answer No and still quit, which shows that the answer plays no part
    // there.
    struct Row {
        const char* what;
        bool running;
        Qt::KeyboardModifiers held;
        int answer;
        bool asked;
        bool quits;
    } rows[] = {
        {"no widget: no question", false, Qt::NoModifier, 2, false, true},
        {"widgets run: Yes quits", true, Qt::NoModifier, 1, true, true},
        {"widgets run: No stays", true, Qt::NoModifier, 2, true, false},
        {"the box closed without a choice stays", true, Qt::NoModifier, 0, true, false},
        {"Control held: no question", true, Qt::ControlModifier, 2, false, true},
    };
    for (const Row& row : rows) {
        host.loaded.clear();
        if (row.running) host.loaded.push_back(Widget("A"));
        host.calls.clear();
        modifiers = row.held;
        // A new box per row starts with an empty shown list, so a question from one row can't
        // count for the next.
        tray_test::AnsweringMessageBox boxes(row.answer);
        Click(tray.BuildMenu(), "Quit Quillomatics");
        EXPECT_EQ(!boxes.shown.empty(), row.asked) << row.what;
        if (!boxes.shown.empty()) {
            EXPECT_EQ(
                boxes.shown[0],
                "Quillomatics | Are you sure you want to quit?\n\nQuitting Quillomatics will cause all open "
                "Widgets to close. | [Yes] [No]");
        }
        // The comparison yields a bool: true when the calls are exactly one "quit", which has to
        // agree with the row.
        EXPECT_EQ(host.calls == std::vector<std::string>{"quit"}, row.quits) << row.what;
    }
}

// Chooses a file as told and, while it is "shown", looks at the menu as it would open then.
class ChoosingPresenter final : public QZModalUI::Presenter {
public:
    explicit ChoosingPresenter(ZebSystemTrayWindow& tray)
        : m_tray(tray), m_previous(QZModalUI::SetPresenter(this)) {}
    ~ChoosingPresenter() override { QZModalUI::SetPresenter(m_previous); }
    int ShowMessageBox(const QZModalUI::MessageBox&) override { return 0; }
    std::optional<QZString> ChooseFile(const QZModalUI::FileRequest& request) override {
        requests.push_back(request);
        // Runs inside the tray's own call to choose a file, so the menu is built while the dialog
        // still counts as open.
        menuMeanwhile = ZebDescribeTrayMenu(m_tray.BuildMenu()).ToStdString();
        // An empty answer stands for a cancelled dialog.
        return answer;
    }
    std::optional<QZString> answer;
    std::vector<QZModalUI::FileRequest> requests;
    std::string menuMeanwhile;

private:
    ZebSystemTrayWindow& m_tray;
    QZModalUI::Presenter* m_previous;
};

// Collects log output while it lives, acting as both the sink that receives lines and the context
// that supplies the debug level.
class LogLines final : public ZebLogSink, public ZebLogContext {
public:
    // The current context is saved in the initializer, before the body replaces it; afterwards it
    // could no longer be asked for.
    LogLines() : m_context(&ZebGetLogContext()) {
        ZebSetLogContext(this);
        ZebSetLogSink(this);
    }
    ~LogLines() override {
        ZebSetLogSink(nullptr);
        ZebSetLogContext(m_context);
    }
    // Reports debug output as on, the level at which the test below expects its log line.
    int GetDebugLevel() const noexcept override { return kZebDebugOn; }
    QZString GetWidgetName() const override { return QZString(); }
    void Print(const CStringW& text) override { lines.push_back(QZString(text).ToStdString()); }
    void PrintTimed(const CStringW& text) override { lines.push_back(QZString(text).ToStdString()); }
    void PrintError(const CStringW& text) override { lines.push_back(QZString(text).ToStdString()); }
    // Script errors and warnings are dropped, so lines holds only what the other print calls
    // deliver.
    void PrintScriptError(const CStringW&, const CStringW&, const CStringW&, int) override {}
    void PrintScriptWarning(const CStringW&, const CStringW&, const CStringW&) override {}
    void PrintInfo(const CStringW& text) override { lines.push_back(QZString(text).ToStdString()); }
    void ShowWindow() override {}
    std::vector<std::string> lines;

private:
    const ZebLogContext* m_context;
};

TEST_F(TrayMenuTest, OpenWidgetChoosesAFileThroughTheModalServiceAndLaunchesIt) {
    // The presenter stands in for the file dialog: the click calls ChooseFile, which returns the
    // path set below, and the tray then logs it and launches it, all before Click returns.
    ChoosingPresenter presenter(tray);
    LogLines log;
    presenter.answer = QZString("/home/u/Clock.widget");
    Click(tray.BuildMenu(), "Open Widget...");
    ASSERT_EQ(presenter.requests.size(), 1u);
    EXPECT_EQ(presenter.requests[0].kind, QZModalUI::FileKind::Open);
    EXPECT_EQ(presenter.requests[0].title, QZString("Open Widget"));
    EXPECT_EQ(presenter.requests[0].filter, QZString("Quillomatics Widget (*.widget *.zeb)"));
    EXPECT_TRUE(presenter.requests[0].onTop) << "with no window of its own to open over";
    // While the dialog is open, the commands that open dialogs of their own wait.
    EXPECT_NE(presenter.menuMeanwhile.find("Open Widget... (disabled)"), std::string::npos);
    EXPECT_NE(presenter.menuMeanwhile.find("Quit Quillomatics (disabled)"), std::string::npos);
    // The state has to be cleared once the dialog returns, or the next menu would keep its dialog
    // commands disabled.
    EXPECT_FALSE(tray.IsOpenDialogShown());
    EXPECT_EQ(host.calls, std::vector<std::string>{"launch /home/u/Clock.widget"});
    // Compares the whole list, so one extra log line would fail the test too.
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"SystemTray: OpenWidget opening path: /home/u/Clock.widget"});

    // Cancelled: nothing opens.
    presenter.answer.reset();
    host.calls.clear();
    Click(tray.BuildMenu(), "Open Widget...");
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(TrayMenuTest, TheQtMenuIsFilledEachTimeItOpensAndItsActionsAct) {
    const QZRef<ZebWidget> a = Widget("A");
    host.loaded = {a};
    QMenu& menu = tray.Menu();
    // Emitting the signal by hand fills the menu as a real opening would, without showing a
    // window.
    emit menu.aboutToShow();
    QStringList texts;
    // Separators are actions as well and take up an index: About is 0, the first separator 3 and A
    // is 4, the index triggered below.
    for (QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"About Quillomatics", "Get More Widgets...", "Check for Updates...", "-",
                                  "A", "-", "Open Widget...", "Recent Widgets", "Reveal Widgets", "-",
                                  "Preferences...", "Widget Preferences", "-", "Quit Quillomatics"}));
    menu.actions()[4]->trigger();
    EXPECT_EQ(host.calls, std::vector<std::string>{"show A"});

    // The next opening shows the lists as they are then, A now in the recent submenu.
    host.loaded.clear();
    host.recent = {a};
    emit menu.aboutToShow();
    // The first opening had 14 actions. Without A and the separator after it there are 12, and
    // Recent Widgets moves from index 7 to 5.
    EXPECT_EQ(menu.actions().size(), 12);
    QMenu* recent = menu.actions()[5]->menu();
    ASSERT_NE(recent, nullptr);
    // The three are A, a separator and Clear Menu.
    ASSERT_EQ(recent->actions().size(), 3);
    EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("A"));
    recent->actions()[0]->trigger();
    // Looks at the last call only, because "show A" from the first opening is still in the list.
    EXPECT_EQ(host.calls.back(), "open /nowhere/A.widget");
    // The two are Recent Widgets and Widget Preferences; had the first opening's pair been kept,
    // there would be four.
    EXPECT_EQ(menu.findChildren<QMenu*>().size(), 2) << "the submenus of earlier openings are gone";
}

}  // namespace
