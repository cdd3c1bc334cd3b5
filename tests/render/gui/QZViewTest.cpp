/*
 * Checks views inside a window: order, layout, render requests, lifetime, animation and input.
 * Most tests put plain coloured boxes into a fresh 300 by 200 window through Add, change them
 * through the view's setters, and then read frames, hook logs or pixels. Draw lays the tree out
 * and paints it into an image of its own, while the tests of rendering go through the window and
 * count what its surface presents. The last test builds its window by hand, because there the
 * views must outlive it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/ZebClockManual.h"
#include "render/QZContainerView.h"
#include "render/QZWindow.h"
#include "tests/render/gui/ViewTestSupport.h"

namespace {

using viewtest::BoxView;
using viewtest::Make;
using viewtest::PixelAt;
using viewtest::Premultiplied;

class QZViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.Create());
        window.SetFrame(QRect(0, 0, 300, 200));
    }
    // Returns the raw pointer so that a call can be chained onto it; the caller's own QZRef stays
    // the handle for later use.
    QZView* Add(const QZRef<QZView>& view) {
        window.AddView(view.Get());
        return view.Get();
    }
    // Lays out before drawing, so changes made since the last layout are in the picture.
    QImage Draw(int w = 300, int h = 200) {
        window.GetRootView()->UpdateLayoutTree();
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Clearing it makes a pixel no view painted read as
        // 0, which the tests of skipped views compare with.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        window.GetRootView()->DrawTree(painter);
        return image;
    }

    std::vector<std::string> log;  // outlives the window, whose views may write to it
    // Members are destroyed in reverse order, so the runtime is still there while the window goes.
    viewtest::FakeRuntime runtime;
    QZWindow window;
};

TEST_F(QZViewTest, SubviewsKeepZOrderAndInsertionOrderForEqualOnes) {
    auto a = Make<BoxView>(nullptr, QColor(Qt::red), QSize(50, 50));
    auto b = Make<BoxView>(nullptr, QColor(Qt::green), QSize(50, 50));
    auto c = Make<BoxView>(nullptr, QColor(Qt::blue), QSize(50, 50));
    // Only a and c are raised to 5; b keeps its default, which sorts below. Added as a, b, c, the
    // views therefore end up as b, a, c.
    a->SetZOrder(5);
    c->SetZOrder(5);
    for (const auto& v : {a, b, c}) Add(v)->SetPosition(QPoint(10, 10));
    const std::vector<QZView*>& order = window.GetRootView()->GetSubviews();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], b.Get());
    EXPECT_EQ(order[1], a.Get());
    EXPECT_EQ(order[2], c.Get());
    // The later of the two with z-order 5 draws on top and is hit first.
    EXPECT_EQ(PixelAt(Draw(), 20, 20), Premultiplied(Qt::blue));

    // Re-sorting: b moves above everything.
    b->SetZOrder(9);
    EXPECT_EQ(window.GetRootView()->GetSubviews().back(), b.Get());
    EXPECT_EQ(PixelAt(Draw(), 20, 20), Premultiplied(Qt::green));
}

// The alignment says which point of the 40 by 20 view lies on the offset, and an unset offset of
// -1 stands for the matching edge or middle of the window. End gives 300 - 40 = 260 and 200 - 20 =
// 180; centre gives 150 - 20 = 130 and 100 - 10 = 90. With an offset of 50, end gives 50 - 40 =
// 10. Without a window there is no size to align to, so -1 is used as it is: -1 - 20 = -21 on both
// axes.
TEST_F(QZViewTest, LayoutPlacesTheAlignedPoint) {
    struct Case {
        const char* name;
        int hAlign, vAlign;
        QPoint offset;
        bool attached;
        QRect frame;
    } cases[] = {
        {"right and bottom, unset offsets",
         QZView::kAlignEnd,
         QZView::kAlignEnd,
         {-1, -1},
         true,
         QRect(260, 180, 40, 20)},
        {"centred, unset offsets",
         QZView::kAlignCenter,
         QZView::kAlignCenter,
         {-1, -1},
         true,
         QRect(130, 90, 40, 20)},
        {"centred on an explicit offset",
         QZView::kAlignCenter,
         QZView::kAlignStart,
         {100, 7},
         true,
         QRect(80, 7, 40, 20)},
        {"left and top, unset offsets",
         QZView::kAlignStart,
         QZView::kAlignStart,
         {-1, -1},
         true,
         QRect(0, 0, 40, 20)},
        {"right aligned on an offset",
         QZView::kAlignEnd,
         QZView::kAlignStart,
         {50, 0},
         true,
         QRect(10, 0, 40, 20)},
        {"centred without a window keeps -1 as the point",
         QZView::kAlignCenter,
         QZView::kAlignEnd,
         {-1, -1},
         false,
         QRect(-21, -21, 40, 20)},
    };
    for (const Case& c : cases) {
        auto view = Make<BoxView>(nullptr, QColor(Qt::red), QSize(40, 20));
        view->SetHAlign(c.hAlign);
        view->SetVAlign(c.vAlign);
        view->SetPosition(c.offset);
        if (c.attached) Add(view);
        EXPECT_EQ(view->GetFrame(), c.frame) << c.name;
        if (c.attached) window.RemoveView(view.Get());
    }
}

TEST_F(QZViewTest, ExplicitSizesOverrideTheNaturalSizePerAxis) {
    auto view = Make<BoxView>(nullptr, QColor(Qt::red), QSize(40, 20));
    // Only the width is overridden; the height stays the natural 20. Setting -1 below gives the
    // axis back to the natural size.
    view->SetWidth(10);
    EXPECT_EQ(view->GetCachedSize(), QSize(10, 20));
    view->SetWidth(-1);
    view->SetHeight(5);
    EXPECT_EQ(view->GetCachedSize(), QSize(40, 5));
}

TEST_F(QZViewTest, ChangesBetweenRendersAskForOneRender) {
    auto view = Make<BoxView>(nullptr, QColor(Qt::red), QSize(40, 20));
    Add(view);
    // Adding the view made the window dirty. Rendering first gives the counts below a clean start.
    window.Render();
    const int before = window.GetRenderRequestCount();
    view->SetOpacity(255);  // unchanged
    view->SetTooltip(QZString("tip"));
    view->SetTracking(QZView::kTrackRectangle);
    EXPECT_EQ(window.GetRenderRequestCount(), before);
    EXPECT_FALSE(window.IsDirty());
    // The first change marks the window dirty and asks for a render; the next two find it dirty
    // already and add no request.
    view->SetOpacity(100);
    view->SetPosition(QPoint(5, 5));
    view->SetWidth(30);
    EXPECT_EQ(window.GetRenderRequestCount(), before + 1);
    EXPECT_TRUE(window.IsDirty());
    // The queued request renders once; a render in between leaves it nothing to do.
    const int presents = window.GetSurface()->PresentCount();
    window.RenderIfDirty();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.GetSurface()->PresentCount(), presents + 1);
    EXPECT_EQ(view->GetFrame(), QRect(5, 5, 30, 20));
}

TEST_F(QZViewTest, HiddenAndTransparentViewsAreSkippedWithTheirSubviewsButKeepTheirFrame) {
    auto hidden = Make<BoxView>(nullptr, QColor(Qt::red), QSize(20, 20));
    auto child = Make<BoxView>(nullptr, QColor(Qt::green), QSize(10, 10));
    auto clear = Make<BoxView>(nullptr, QColor(Qt::blue), QSize(20, 20));
    Add(hidden)->SetPosition(QPoint(0, 0));
    hidden->AddSubview(child.Get());
    // Lies outside the parent's 20 by 20 box, so the pixel at 45, 45 can come from the child
    // alone.
    child->SetPosition(QPoint(40, 40));
    Add(clear)->SetPosition(QPoint(100, 0));
    hidden->SetVisible(false);
    clear->SetOpacity(0);
    const QImage image = Draw();
    EXPECT_EQ(PixelAt(image, 5, 5), 0u);
    EXPECT_EQ(PixelAt(image, 45, 45), 0u);
    EXPECT_EQ(PixelAt(image, 105, 5), 0u);
    EXPECT_EQ(hidden->GetFrame(), QRect(0, 0, 20, 20));
    EXPECT_EQ(clear->GetFrame(), QRect(100, 0, 20, 20));
    hidden->SetVisible(true);
    const QImage shown = Draw();
    EXPECT_EQ(PixelAt(shown, 5, 5), Premultiplied(Qt::red));
    EXPECT_EQ(PixelAt(shown, 45, 45), Premultiplied(Qt::green));
}

TEST_F(QZViewTest, RemovingTheLastReferenceDestroysTheViewAfterItsHooks) {
    auto parent = Make<BoxView>(nullptr, QColor(Qt::red), QSize(20, 20), &log);
    Add(parent);
    QZView* child = new BoxView(nullptr, QColor(Qt::green), QSize(5, 5), &log);
    parent->AddSubview(child);
    // Construction gave the child one reference and AddSubview another; this gives back the first.
    child->Release();  // the list holds the only reference now
    // Drops what joining the tree has logged, so that only the removal is compared.
    log.clear();
    parent->RemoveSubview(child);
    // The hooks run while the child still exists, and destruction comes last. The child pointer
    // must not be used from here on.
    EXPECT_EQ(log, (std::vector<std::string>{"subview removed", "detached", "destroyed"}));
    EXPECT_TRUE(parent->GetSubviews().empty());
}

TEST_F(QZViewTest, DestroyingATreeDetachesItsSubviews) {
    auto child = Make<BoxView>(nullptr, QColor(Qt::green), QSize(5, 5), &log);
    {
        auto parent = Make<BoxView>(nullptr, QColor(Qt::red), QSize(20, 20));
        Add(parent);
        parent->AddSubview(child.Get());
        // Takes away the window's hold on the parent, so the end of this block releases the last
        // reference.
        window.RemoveView(parent.Get());
    }
    // The parent is gone; the child survives on its own reference, detached.
    EXPECT_EQ(child->GetSuperview(), nullptr);
    EXPECT_EQ(child->GetWindow(), nullptr);
    EXPECT_EQ(child->GetRefCount(), 1);
}

TEST_F(QZViewTest, MovingAViewAnimatesOnlyWhenItIsShown) {
    ZebClockManual clock;
    ZebScopedClock scoped(clock);
    auto view = Make<BoxView>(nullptr, QColor(Qt::red), QSize(20, 20));
    Add(view)->SetPosition(QPoint(0, 0));
    view->SetVisible(false);
    // A hidden view goes to its target at once, without a single sleep on the clock.
    view->MoveTo(100, 50, 500);
    EXPECT_EQ(clock.SleepCount(), 0);
    EXPECT_EQ(view->GetPosition(), QPoint(100, 50));

    view->SetVisible(true);
    std::vector<QPoint> seen;
    // Samples the position at each sleep, which is how the steps between start and target become
    // visible.
    clock.SetSleepHook([&](std::int64_t) { seen.push_back(view->GetPosition()); });
    view->MoveTo(0, 0, 500);
    EXPECT_EQ(view->GetPosition(), QPoint(0, 0));
    EXPECT_GE(clock.TotalSlept(), 500);
    ASSERT_FALSE(seen.empty());
    // Eased in and out: it has barely moved after the first step.
    EXPECT_GT(seen.front().x(), 95);
    // The window was rendered along the way and ends with the view at its target.
    EXPECT_EQ(PixelAt(window.GetPresentedImage(), 5, 5), Premultiplied(Qt::red));
}

TEST_F(QZViewTest, FadingAViewEndsOnItsExactValueAndRendersEachStep) {
    ZebClockManual clock;
    ZebScopedClock scoped(clock);
    auto view = Make<BoxView>(nullptr, QColor(Qt::white), QSize(20, 20));
    Add(view)->SetPosition(QPoint(0, 0));
    window.Render();
    const int presents = window.GetSurface()->PresentCount();
    EXPECT_TRUE(view->FadeTo(255, 7, 350));
    EXPECT_EQ(view->GetOpacity(), 7);
    EXPECT_GT(window.GetSurface()->PresentCount(), presents + 10);
    // White at opacity 7 leaves an alpha of about 7; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(qAlpha(PixelAt(window.GetPresentedImage(), 5, 5)), 7, 1);
}

TEST_F(QZViewTest, ViewsWithoutOwnerTakeNoInputAndDescribeThemselves) {
    auto view = Make<BoxView>(nullptr, QColor(Qt::red), QSize(20, 20));
    Add(view);
    EXPECT_FALSE(view->WantsMouseEvents());
    EXPECT_FALSE(view->OnMouseDown(1, 1));
    // Unlike a mouse press, a multiple click reports true even without an owner, yet no event
    // reaches the runtime.
    EXPECT_TRUE(view->OnMultiClick(1, 1, 2));
    EXPECT_TRUE(runtime.events.empty());
    // rfind with position 0 tests for a prefix, since the address that follows differs from run to
    // run.
    EXPECT_EQ(view->Describe().ToStdString().rfind("QZView 0x", 0), 0u) << view->Describe().ToStdString();

    // The two actions decide what the view asks for: mouse and drag events, but neither enter and
    // exit nor multiple clicks.
    auto element = viewtest::MakeElement("img", {"onMouseUp", "onDragDrop"});
    auto owned = Make<BoxView>(element.get(), QColor(Qt::red), QSize(20, 20));
    EXPECT_EQ(owned->Describe(), QZString("img"));
    EXPECT_TRUE(owned->WantsMouseEvents());
    EXPECT_TRUE(owned->WantsDragEvents());
    EXPECT_FALSE(owned->WantsEnterExit());
    EXPECT_FALSE(owned->WantsMultiClick());
}

}  // namespace

namespace {

// A view inside another follows it into and out of windows, so that it never points at a window
// that is gone.
TEST(QZViewNesting, SubviewsOfSubviewsFollowTheirWindow) {
    std::vector<std::string> log;
    auto parent = viewtest::Make<BoxView>(nullptr, QColor(Qt::red), QSize(20, 20));
    auto child = viewtest::Make<BoxView>(nullptr, QColor(Qt::green), QSize(5, 5));
    auto grandchild = viewtest::Make<BoxView>(nullptr, QColor(Qt::blue), QSize(2, 2), &log);
    auto window = std::make_unique<QZWindow>();
    ASSERT_TRUE(window->Create());
    parent->AddSubview(child.Get());
    window->AddView(parent.Get());  // a tree joins a window whole
    EXPECT_EQ(child->GetWindow(), window.get());
    child->AddSubview(grandchild.Get());
    EXPECT_EQ(grandchild->GetWindow(), window.get());
    window->RemoveView(parent.Get());  // and leaves it whole
    EXPECT_EQ(child->GetWindow(), nullptr);
    EXPECT_EQ(grandchild->GetWindow(), nullptr);
    window->AddView(parent.Get());
    window.reset();  // the tree outlives the window
    EXPECT_EQ(child->GetWindow(), nullptr);
    EXPECT_EQ(grandchild->GetWindow(), nullptr);
    grandchild->SetHAlign(QZView::kAlignCenter);
    // An unset -1 centred on a width of 2 gives -1 - 1 = -2; the vertical alignment was left alone
    // and gives 0.
    EXPECT_EQ(grandchild->GetFrame(), QRect(-2, 0, 2, 2));  // laid out without a window
    // The grandchild attached when its parent, already in the window, took it in, and again when
    // the whole tree was added back. It detached on the removal and on the window's end.
    EXPECT_EQ(log, (std::vector<std::string>{"attached", "detached", "attached", "detached"}));
}

}  // namespace
