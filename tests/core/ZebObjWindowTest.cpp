/*
 * Checks a window element against a fake widget window made by the factory during construction.
 * Geometry, opacity, lock and level calls are forwarded and read back, and the factory's log shows
 * the calls that have an effect in the order they arrive. Showing also depends on the shared
 * ZebWidgetRuntime being loaded and, for lumivane windows, on what the application host answers.
 * The last test runs without a factory, so the element has no widget window and uses its own
 * fields.
 */
#include "core/ZebObjWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ZebApplicationHost.h"
#include "core/ZebObjText.h"
#include "core/ZebWidgetRuntime.h"
#include "tests/core/ElementFakes.h"

namespace {

using element_fakes::FakeAnimation;
using element_fakes::FakeFactory;
using Strings = std::vector<std::string>;

// Installs itself as the process-wide host for its lifetime and answers with fixed values, apart
// from the lumivane flag, which a test switches to enter or leave that mode.
class LumivaneHost final : public ZebApplicationHost {
public:
    LumivaneHost() { ZebSetApplicationHost(this); }
    ~LumivaneHost() override { ZebSetApplicationHost(nullptr); }
    bool IsLumivaneActive() override { return lumivane; }
    bool IsPreferencesDialogOpen() override { return false; }
    bool GetCurrentWidgetName(QZString&) override { return false; }
    void ShowWidgetPreferences() override {}
    void PostCloseRequest() override {}
    bool lumivane = false;
};

// Runs with the process's runtime loaded (or not), leaving it empty and unloaded afterwards.
class ZebObjWindowTest : public ::testing::Test {
protected:
    // The runtime is one object for the whole process, so leftovers would reach the next test.
    // This body runs before factory and host are destroyed, so the elements removed here can still
    // use both. The text goes first, ahead of the window it may be attached to.
    ~ZebObjWindowTest() override {
        ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
        for (const char* name : {"text", "main"}) {
            runtime.RemoveText(QZString(name));
            runtime.RemoveWindow(QZString(name));
        }
        runtime.ResetLoadState();
    }
    FakeFactory factory;
    LumivaneHost host;
};

TEST_F(ZebObjWindowTest, ANewWindowOwnsItsWidgetWindowAndDisposesOfIt) {
    {
        ZebObjWindow window;
        EXPECT_EQ(window.GetKind(), ZebObject::kKindWindow);
        EXPECT_EQ(window.GetHAlign(), ZebObject::kAlignCenter);
        EXPECT_TRUE(window.GetTitle().IsEmpty());
        EXPECT_TRUE(window.GetShadow());
        EXPECT_EQ(window.GetWidgetWindow(), factory.window);
        EXPECT_EQ(factory.owners, std::vector<ZebObject*>{&window});
    }
    EXPECT_EQ(factory.log, Strings{"dispose"});
}

TEST_F(ZebObjWindowTest, GeometryAndOpacityGoToTheWidgetWindow) {
    ZebObjWindow window;
    // The frame is given as edges, so the width is 110 - 10 = 100 and the height is 70 - 20 = 50.
    factory.window->frame = QZEdgeRect{10, 20, 110, 70};
    EXPECT_EQ(window.GetHOffset(), 10);
    EXPECT_EQ(window.GetVOffset(), 20);
    EXPECT_EQ(window.GetWidth(), 100);
    EXPECT_EQ(window.GetHeight(), 50);
    window.SetHOffset(1);
    window.SetVOffset(2);
    window.SetWidth(3);
    window.SetHeight(4);
    window.SetLocked(true);
    window.RestorePosition();
    EXPECT_EQ(factory.log, (Strings{"x 1", "y 2", "width 3", "height 4", "locked", "restore"}));
    window.SetOpacity(77);
    EXPECT_EQ(factory.window->opacity, 77);
    EXPECT_EQ(window.GetOpacity(), 77);
}

TEST_F(ZebObjWindowTest, LevelWordsAndCodes) {
    ZebObjWindow window;
    struct Case {
        const char* word;
        int level;  // stored in the widget window
        int code;   // reported by the element
        const char* name;
    };
    // The element's code is one above the level stored in the widget window, for example 3 and 4
    // for topMost. Words match without case, "desktop" is another word for "below", and an unknown
    // or empty word means normal.
    const Case cases[] = {
        {"TOPMOST", 3, 4, "topMost"}, {"sky", 2, 3, "normal"},  {"Lumivane", 5, 6, "lumivane"},
        {"desktop", 1, 2, "below"},   {"Below", 1, 2, "below"}, {"floating", 4, 5, "floating"},
        {"normal", 2, 3, "normal"},   {"", 2, 3, "normal"},
    };
    for (const Case& c : cases) {
        window.SetLevelByName(QZString(c.word));
        EXPECT_EQ(factory.window->level, c.level) << c.word;
        EXPECT_EQ(window.GetLevel(), c.code) << c.word;
        EXPECT_EQ(window.GetLevelName().ToStdString(), c.name) << c.word;
    }
    // A stored level outside the known range is reported as 3, the code for normal, and not as 9 +
    // 1.
    factory.window->level = 9;
    EXPECT_EQ(window.GetLevel(), 3);
}

TEST_F(ZebObjWindowTest, ShowingWaitsForTheLoadAndKeepsLumivaneWindowsHiddenOutsideTheMode) {
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    // Registration takes over ownership, so the test keeps plain pointers, which stay valid until
    // the fixture removes the elements.
    ASSERT_TRUE(runtime.RegisterWindow(QZString("main"), std::make_unique<ZebObjWindow>()));
    ZebObjWindow* window = static_cast<ZebObjWindow*>(runtime.GetMainWindow());
    auto text = std::make_unique<ZebObjText>();
    ZebObjText* textElement = text.get();
    factory.text->SetTooltip(QZString("text"));
    ASSERT_TRUE(runtime.RegisterText(QZString("text"), std::move(text)));
    // Cleared so that the comparisons below see what SetVisible causes and nothing from the
    // set-up.
    factory.log.clear();

    // Still loading: only the flag.
    EXPECT_FALSE(window->SetVisible(false));
    EXPECT_FALSE(window->GetVisible());
    EXPECT_TRUE(factory.log.empty());

    runtime.SetLoaded(true);
    window->SetLevelByName(QZString("lumivane"));
    // The call returns and stores the flag although the window stays hidden: the level is lumivane
    // while the host says the mode is off. The text is not attached yet either.
    EXPECT_TRUE(window->SetVisible(true));
    EXPECT_TRUE(window->GetVisible());
    EXPECT_TRUE(factory.log.empty());
    EXPECT_EQ(textElement->GetParentWindow(), nullptr);

    host.lumivane = true;
    // The flag is already true, yet this call must still act, because it is what brings up a
    // window held back earlier. Registered texts are attached before the window is shown.
    window->SetVisible(true);
    EXPECT_EQ(factory.log, (Strings{"attach text", "show"}));
    EXPECT_EQ(textElement->GetParentWindow(), window);

    host.lumivane = false;
    window->SetLevelByName(QZString("normal"));
    window->SetVisible(false);
    EXPECT_EQ(factory.log, (Strings{"attach text", "show", "hide"}));
}

TEST_F(ZebObjWindowTest, FadesAndMovesStartFromWhereTheWindowIs) {
    ZebObjWindow window;
    factory.window->frame = QZEdgeRect{30, 40, 50, 60};
    factory.window->opacity = 200;
    // The start value 200 is the window's current opacity. The last argument, 99, reaches the
    // animation as 0, while the 3 given to MoveTo below arrives unchanged.
    QZRef<ZebElementAnimation> fade = window.Fade(0, 500, 99);
    // The start point 30, 40 is the left and top edge of the frame set above.
    QZRef<ZebElementAnimation> move = window.MoveTo(5, 6, 250, 3);
    ASSERT_TRUE(fade);
    ASSERT_TRUE(move);
    EXPECT_EQ(static_cast<FakeAnimation*>(fade.Get())->arguments, (std::vector<int>{200, 0, 500, 0}));
    EXPECT_EQ(static_cast<FakeAnimation*>(move.Get())->arguments, (std::vector<int>{30, 40, 5, 6, 250, 3}));
}

// A plain test without the fixture, so no factory is installed and the constructor gets no widget
// window.
TEST(ZebObjWindowNeutralTest, WithoutAWidgetWindowTheElementKeepsItsValues) {
    ZebObjWindow window;
    EXPECT_EQ(window.GetWidgetWindow(), nullptr);
    window.SetHOffset(12);
    window.SetOpacity(20);
    window.SetLevelByName(QZString("topMost"));
    EXPECT_EQ(window.GetHOffset(), 12);
    EXPECT_EQ(window.GetOpacity(), 20);
    // With a widget window topMost would read back as 4. Without one the level is not kept and
    // reads as normal, unlike the offset and the opacity.
    EXPECT_EQ(window.GetLevel(), 3);
    // There is nothing to animate, so both calls give an empty reference that callers have to test
    // before use.
    EXPECT_FALSE(window.Fade(0, 10, 0));
    EXPECT_FALSE(window.MoveTo(0, 0, 10, 0));
}

}  // namespace
