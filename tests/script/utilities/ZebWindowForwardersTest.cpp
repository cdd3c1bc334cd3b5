// The sleep and the popup menu of scripts against real widget windows on the offscreen platform:
// the main window's animations run and are drawn while the thread sleeps, and the items menu shows
// on the window last clicked. Menus are answered by a presenter, so nothing blocks.
#include <gtest/gtest.h>

#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>

#include "core/QZRef.h"
#include "core/ZebObjContextMenuItem.h"
#include "render/FadeAnimation.h"
#include "render/ZebEase.h"
#include "script/utilities/ZebPopupMenu.h"
#include "script/utilities/ZebSleep.h"
#include "tests/render/gui/WidgetWindowTestSupport.h"

namespace {

using wwtest::Strings;
using wwtest::WidgetWindowTest;

// A scheduled animation that steps every 10 ms until told otherwise, doing what the test asks.
class StepCounter final : public QZAnimation {
public:
    int Interval() const override { return 10; }
    bool Step() override {
        ++steps;
        if (onStep) onStep();
        return true;
    }
    int steps = 0;
    std::function<void()> onStep;
};

using ZebSleepTest = WidgetWindowTest;

TEST_F(ZebSleepTest, TheMainWindowsAnimationsRunAndAreDrawnWhileItSleeps) {
    ZebObjWindow* element = AddWindow("main");
    ZebObjImage* image = AddImage("a", element, QSize(20, 20), Qt::red);
    Place(element, 0, 0);
    QZWidgetWindow& window = WindowOf(element);
    ASSERT_EQ(QZWidgetWindow::GetMainWidgetWindow(), &window);
    auto* view = dynamic_cast<QZView*>(image->GetView());
    ASSERT_NE(view, nullptr);
    auto fade = QZRef<FadeAnimation<QZView>>::Make(255, 0, *view, 1000, kZebEaseLinear,
                                                   [](QZView& v, int value) { v.SetOpacity(value); });
    window.AddAnimation(fade.Get());
    std::vector<int> drawn;  // the window's alpha at a pixel of the picture, at every pause
    clock.SetSleepHook(
        [&](std::int64_t) { drawn.push_back(qAlpha(window.GetPresentedImage().pixel(5, 5))); });

    const ZebTick start = clock.NowMs();
    ZebSleep(400);
    EXPECT_GE(clock.NowMs() - start, 400u);
    EXPECT_FALSE(fade->IsFinished());
    EXPECT_GT(view->GetOpacity(), 0);
    EXPECT_LT(view->GetOpacity(), 255);
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](int alpha) { return alpha > 0 && alpha < 255; }))
        << "the window was drawn half faded before the sleep ended";

    // A longer sleep outlasts the fade and goes on sleeping after it.
    ZebSleep(900);
    EXPECT_TRUE(fade->IsFinished());
    EXPECT_EQ(qAlpha(window.GetPresentedImage().pixel(5, 5)), 0);
    EXPECT_GE(clock.NowMs() - start, 1300u);
    clock.SetSleepHook(nullptr);
}

TEST_F(ZebSleepTest, WithoutAMainWindowTheThreadSleepsTheTimePlainly) {
    struct Case {
        int milliseconds;
        std::int64_t slept;
    };
    for (const Case& c : {Case{250, 250}, Case{0, 0}, Case{-5, 0}}) {
        const std::int64_t before = clock.TotalSlept();
        ZebSleep(c.milliseconds);
        EXPECT_EQ(clock.TotalSlept() - before, c.slept) << c.milliseconds;
    }
}

TEST_F(ZebSleepTest, AMainWindowRemovedWhileItSleepsGoesOnceTheSleepReturned) {
    ZebObjWindow* element = AddWindow("main");
    AddImage("a", element, QSize(20, 20), Qt::red);
    Place(element, 0, 0);
    QPointer<QZWidgetWindow> window = &WindowOf(element);
    auto counter = QZRef<StepCounter>::Make();
    bool removed = false;
    counter->onStep = [&] {
        // What a script run from an animation's tick may do.
        if (removed) return;
        removed = true;
        runtime.RemoveWindow(QZString("main"));
    };
    window->AddAnimation(counter.Get());
    ZebSleep(100);
    EXPECT_TRUE(removed);
    ASSERT_FALSE(window.isNull()) << "the window stayed while its animations ran";
    EXPECT_FALSE(window->IsCreated());
    EXPECT_GE(counter->steps, 2) << "the sleep went on after the window was removed";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // Without a main window the next sleep is a plain one.
    const std::int64_t before = clock.TotalSlept();
    ZebSleep(30);
    EXPECT_EQ(clock.TotalSlept() - before, 30);
}

class ZebPopupMenuTest : public WidgetWindowTest {
protected:
    ZebPopupMenuTest() {
        QZWidgetWindow::SetMenuPresenter([this](QZWidgetWindow& window, const ZebMenu& menu, QPoint screen) {
            Strings texts;
            for (const ZebMenuEntry& entry : menu)
                texts.push_back(entry.IsSeparator() ? "-" : entry.text.ToStdString());
            shown.push_back({&window, texts, screen});
            return answer;
        });
    }
    ZebObjContextMenuItem* Item(const char* title) {
        items.push_back(std::make_unique<ZebObjContextMenuItem>());
        items.back()->SetTitle(QZString(title));
        // The item's script is its title, so a run tells which item it was.
        items.back()->SetActionScript(QZString("onSelect"), QZString(title), QZString(), 1);
        return items.back().get();
    }
    ZebObjWindow* PlacedWindow(const char* name, int x, int y) {
        ZebObjWindow* element = AddWindow(name);
        AddImage(name, element, QSize(40, 40), Qt::blue);
        Place(element, x, y);
        return element;
    }
    void Click(ZebObjWindow* element) {
        Press(WindowOf(element), {5, 5});
        Release(WindowOf(element), {5, 5});
        TakeRuns();
    }

    struct Shown {
        QZWidgetWindow* window;
        Strings texts;
        QPoint screen;
    };
    std::vector<Shown> shown;
    unsigned answer = 0;
    std::vector<std::unique_ptr<ZebObjContextMenuItem>> items;
};

TEST_F(ZebPopupMenuTest, TheWindowLastClickedShowsTheItemsAndRunsTheOneChosen) {
    ZebObjWindow* main = PlacedWindow("main", 10, 20);
    ZebObjWindow* other = PlacedWindow("other", 200, 100);
    const std::vector<ZebObjContextMenuItem*> list = {Item("First"), Item("-"), Item("Second")};

    ZebPopupMenu(list, 3, 4);
    EXPECT_TRUE(shown.empty()) << "no window was clicked yet";

    Click(other);
    ZebPopupMenu({}, 3, 4);
    EXPECT_TRUE(shown.empty()) << "no items";

    answer = QZWidgetWindow::kFirstItemCommand + 1;  // "Second": separators take no id
    ZebPopupMenu(list, 3, 4);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].window, &WindowOf(other));
    EXPECT_EQ(shown[0].texts, (Strings{"First", "-", "Second"}));
    EXPECT_EQ(shown[0].screen, QPoint(203, 104));
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].script, "Second");
    EXPECT_EQ(TakeRuns(), Strings{"ContextMenuItem/onSelect"});

    // Dismissed: nothing runs. The main window, clicked now, shows the next one.
    answer = 0;
    Click(main);
    ZebPopupMenu(list, 0, 0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].window, &WindowOf(main));
    EXPECT_TRUE(TakeRuns().empty());

    // The window clicked last is gone: nothing is shown.
    runtime.RemoveWindow(QZString("main"));
    ZebPopupMenu(list, 0, 0);
    EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
