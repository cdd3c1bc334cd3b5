// The redraw and visibility pass and the fades of all windows, on a manual clock: windows that
// became visible fade in together, only dirty windows render, the Lumivane level waits for its mode,
// views without a window join the main one, and closing fades the shown windows out before any
// window is closed.
#include "render/ZebWindowPass.h"

#include <gtest/gtest.h>

#include <array>

#include "core/ZebRegistry.h"
#include "tests/render/gui/WidgetWindowTestSupport.h"

namespace {

using wwtest::WidgetWindowTest;

class WindowPassTest : public WidgetWindowTest {
protected:
    // A window at (x, 0) holding one picture; placed, so no first-display step moves it.
    ZebObjWindow* AddPlacedWindow(const char* name, int x) {
        ZebObjWindow* element = AddWindow(name);
        AddImage((std::string(name) + "-image").c_str(), element, QSize(20, 20), Qt::red);
        WindowOf(element).SetX(x);
        WindowOf(element).SetY(0);
        return element;
    }
};

TEST_F(WindowPassTest, WindowsThatBecameVisibleFadeInTogetherInOneRun) {
    runtime.SetLoaded(true);
    std::array<QZWidgetWindow*, 3> windows{};
    int x = 0;
    for (const char* name : {"a", "b", "c"}) {
        windows[static_cast<size_t>(x / 100)] = &WindowOf(AddPlacedWindow(name, x));
        x += 100;
    }
    windows[1]->SetOpacity(200);
    std::vector<std::array<int, 3>> steps;
    clock.SetSleepHook([&](std::int64_t) {
        steps.push_back({windows[0]->GetOpacity(), windows[1]->GetOpacity(), windows[2]->GetOpacity()});
    });
    const std::int64_t sleptBefore = clock.TotalSlept();
    ZebUpdateCustomView();
    clock.SetSleepHook(nullptr);

    for (QZWidgetWindow* window : windows) EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(windows[0]->GetOpacity(), 255);
    EXPECT_EQ(windows[1]->GetOpacity(), 200);  // each to its own opacity
    // One run of 350 ms for the three, not three after one another.
    const std::int64_t slept = clock.TotalSlept() - sleptBefore;
    EXPECT_GE(slept, 350);
    EXPECT_LT(slept, 700);
    ASSERT_GT(steps.size(), 10u);
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i][0], steps[i][2]) << i;
        EXPECT_GE(steps[i][0], steps[i - 1][0]) << i;
        EXPECT_LE(steps[i][1], steps[i][0]) << i;
    }

    // Shown windows of visible elements are not faded again.
    const std::int64_t sleptAfterFirst = clock.TotalSlept();
    ZebUpdateCustomView();
    EXPECT_EQ(clock.TotalSlept(), sleptAfterFirst);
}

TEST_F(WindowPassTest, OnlyWindowsWhoseContentChangedRender) {
    runtime.SetLoaded(true);
    ZebObjWindow* a = AddPlacedWindow("a", 0);
    ZebObjWindow* b = AddPlacedWindow("b", 100);
    ZebUpdateCustomView();
    const int presentsA = WindowOf(a).GetSurface()->PresentCount();
    const int presentsB = WindowOf(b).GetSurface()->PresentCount();
    ZebUpdateCustomView();
    EXPECT_EQ(WindowOf(a).GetSurface()->PresentCount(), presentsA);
    EXPECT_EQ(WindowOf(b).GetSurface()->PresentCount(), presentsB);

    ZebViewElement* image = nullptr;
    std::multimap<int, ZebViewElement*> views;
    runtime.CollectObjectsOfWindow(b, views);
    image = views.begin()->second;
    image->SetHOffset(5);
    ZebUpdateCustomView();
    EXPECT_EQ(WindowOf(a).GetSurface()->PresentCount(), presentsA);
    EXPECT_EQ(WindowOf(b).GetSurface()->PresentCount(), presentsB + 1);
}

TEST_F(WindowPassTest, TheLumivaneLevelFadesInOnlyInItsModeAndHiddenElementsStayAsTheyAre) {
    runtime.SetLoaded(true);
    ZebObjWindow* lumivane = AddPlacedWindow("lumivane", 0);
    lumivane->SetLevelByName(QZString("lumivane"));
    ZebObjWindow* hidden = AddPlacedWindow("hidden", 100);
    hidden->SetVisible(false);
    ZebUpdateCustomView();
    EXPECT_FALSE(WindowOf(lumivane).IsVisible());
    EXPECT_FALSE(WindowOf(hidden).IsVisible());

    host.lumivane = true;
    ZebUpdateCustomView();
    EXPECT_TRUE(WindowOf(lumivane).IsVisible());
    EXPECT_FALSE(WindowOf(hidden).IsVisible());
    // With no window waiting for the answer, a pass does not ask for the mode.
    const int questions = host.lumivaneQuestions;
    ZebUpdateCustomView();
    EXPECT_EQ(host.lumivaneQuestions, questions);

    // The pass never hides: a shown window whose element was hidden behind its back stays shown.
    WindowOf(hidden).ShowWindow(true);
    ZebUpdateCustomView();
    EXPECT_TRUE(WindowOf(hidden).IsVisible());
}

TEST_F(WindowPassTest, ViewsWithoutAWindowJoinTheMainWindow) {
    ZebObjWindow* main = AddWindow("main");
    WindowOf(main).SetX(0);
    WindowOf(main).SetY(0);
    AddImage("loose", nullptr, QSize(12, 8), Qt::blue);
    ZebUpdateCustomView();
    EXPECT_EQ(WindowOf(main).GetPresentedImage().size(), QSize(12, 8));
}

TEST_F(WindowPassTest, ClosingFadesTheShownWindowsOutBeforeAnyIsClosed) {
    runtime.SetWidgetName(QZString("Closer"));
    runtime.SetLoaded(true);
    ZebObjWindow* a = AddPlacedWindow("a", 0);
    ZebObjWindow* b = AddPlacedWindow("b", 100);
    ZebObjWindow* hidden = AddPlacedWindow("hidden", 200);
    hidden->SetVisible(false);
    ZebUpdateCustomView();
    ASSERT_TRUE(WindowOf(a).IsVisible());
    ASSERT_TRUE(WindowOf(b).IsVisible());

    auto saved = [](const char* name) {
        std::uint32_t type = 0;
        return ZebRegValueExists(
            QZString("Widgets\\Closer\\Windows\\") + QZString(name) + QZString("\\Positions"), type);
    };
    int steps = 0;
    clock.SetSleepHook([&](std::int64_t) {
        ++steps;
        EXPECT_FALSE(saved("a") || saved("b") || saved("hidden")) << "a window closed during the fade";
    });
    ZebCloseAllWindows();
    clock.SetSleepHook(nullptr);
    EXPECT_GT(steps, 10);
    EXPECT_TRUE(saved("a") && saved("b") && saved("hidden"));
    for (ZebObjWindow* element : {a, b}) {
        EXPECT_FALSE(WindowOf(element).IsVisible());
        EXPECT_EQ(WindowOf(element).GetOpacity(), 0);  // the fade's end value stays
    }
}

}  // namespace
