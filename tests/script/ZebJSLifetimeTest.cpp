// Element objects and the garbage collector, with the real engine: what a collection finalizes is
// deleted after it returns, what another object refers to stays alive, and at the end every element
// goes before the engine context.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "core/ZebObjContextMenuItem.h"
#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSCreateObjects.h"
#include "script/ZebJSHost.h"
#include "script/ZebJSImage.h"
#include "script/ZebJSMenuItem.h"
#include "script/ZebJSRoot.h"
#include "script/ZebJSWindow.h"

namespace {

using script_test::Deleted;
using script_test::ScriptTest;
using script_test::WasDeleted;

// The end-of-context tests further down use plain TEST instead of this fixture, because they
// create and destroy the engine context themselves.
class ZebJSLifetimeTest : public ScriptTest {};

// A window "main" holding an image "pic", as the loader leaves them: both registered, the image
// placed in the window, each with its script object.
void LoadWindowWithImage(ZebWidgetRuntime& runtime, script_test::TestWindow*& window,
                         script_test::TestImage*& image) {
    // Registration moves ownership to the runtime, so the raw pointer is taken first. It is only
    // borrowed: once the element is deleted it dangles, and tests must then go by names.
    auto ownWindow = std::make_unique<script_test::TestWindow>();
    window = ownWindow.get();
    // A failed ASSERT returns from this helper only, not from the test, so callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(runtime.RegisterWindow(QZString("main"), std::move(ownWindow)));
    auto ownImage = std::make_unique<script_test::TestImage>();
    image = ownImage.get();
    ASSERT_TRUE(runtime.RegisterImage(QZString("pic"), std::move(ownImage)));
    image->SetParentWindow(window);
    ASSERT_EQ(ZebJSCreateWindowObject("main", window), 0);
    ASSERT_EQ(ZebJSCreateImageObject("pic", image), 0);
}

TEST_F(ZebJSLifetimeTest, AnImageKeptOnlyInALocalVariableIsGoneAfterTheRun) {
    // Two images are made: "kept" hangs on a global, the other only on a variable of a function
    // that has returned. Its name is copied out as a string, since afterwards there is no object
    // left to ask.
    ASSERT_TRUE(
        Run("var kept = makeImage(); var name; (function () { var local = makeImage(); name = local.name; "
            "})();"));
    const std::string local = Eval("name");
    EXPECT_TRUE(WasDeleted(local));
    // Exactly one deletion shows that the global image survived the same collection.
    EXPECT_EQ(Deleted().size(), 1u);
    EXPECT_NE(NativeOf<ZebJSImage>("kept"), nullptr);
    std::multimap<int, ZebViewElement*> unplaced;
    ZebWidgetRuntime::Instance().CollectObjectsOfWindow(nullptr, unplaced);
    EXPECT_EQ(unplaced.size(), 1u);  // the runtime holds only the kept one
}

TEST_F(ZebJSLifetimeTest, ACollectionDuringARunDeletesNothingBeforeTheRunEnds) {
    // The inner function has returned before gcNow(), so both objects are already garbage when the
    // collection happens in the middle of the run.
    ASSERT_TRUE(
        Run("(function () { makeImage(); makeMenuItem(); })(); gcNow(); var midRun = deletedCount();"));
    EXPECT_EQ(Eval("midRun"), "0");
    // Two objects died but one entry appears: the list records the test elements, and a menu item
    // adds nothing to it.
    EXPECT_EQ(Deleted().size(), 1u);
}

TEST_F(ZebJSLifetimeTest, AWindowAssignedToAViewLivesAsLongAsTheView) {
    // The window's variable ends with the function, so the property img.window is the only thing
    // that still leads to it.
    ASSERT_TRUE(
        Run("var img = makeImage(); var windowName; (function () { var w = makeWindow(); windowName = "
            "w.name; img.window = w; })();"));
    const std::string windowName = Eval("windowName");
    EXPECT_FALSE(WasDeleted(windowName));
    ZebWindowElement* window = NativeOf<ZebJSWindow>("img.window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(NativeOf<ZebJSImage>("img")->GetParentWindow(), window);
    // The name has to be read while the image exists; the next run drops the last reference to it.
    const std::string imageName = Eval("img.name");
    ASSERT_TRUE(Run("img = null;"));  // both go in one collection; the view never points at a dead window
    EXPECT_TRUE(WasDeleted(imageName));
    EXPECT_TRUE(WasDeleted(windowName));
}

TEST_F(ZebJSLifetimeTest, MenuItemsLiveWhileTheirOwnerListsThemWhateverTheScriptDoesToItsArray) {
    // The script empties and drops its array right after the assignment. The items can therefore
    // live only through what the owner holds itself, not through the array it was given.
    ASSERT_TRUE(
        Run("var img = makeImage(); var list = [makeMenuItem(), makeMenuItem()];"
            "img.contextMenuItems = list; list.length = 0; list = null;"));
    ZebViewElement* image = NativeOf<ZebJSImage>("img");
    ASSERT_EQ(image->GetContextMenuItems().size(), 2u);
    for (ZebObjContextMenuItem* item : image->GetContextMenuItems()) {
        EXPECT_FALSE(item->GetJSObject().IsNull());  // still bound: its object was not collected
        EXPECT_FALSE(item->GetName().IsEmpty());
    }
    // Once the owner lets go, the items go, and leave no trace in the owner's list.
    ASSERT_TRUE(Run("img.contextMenuItems = null;"));
    // The image pointer is still good here because the global img was never cleared; only its
    // items went.
    EXPECT_TRUE(image->GetContextMenuItems().empty());
}

TEST_F(ZebJSLifetimeTest, AHandlerKeepsItsClosureButNotItsOwnElement) {
    // The first image, its handler and the handler's closure form a cycle: were the handler rooted
    // on its own, the image could never be collected. The second handler is the opposite case,
    // where only the handler leads to the scope holding "secret".
    ASSERT_TRUE(
        Run("var names = [];"
            "(function () { var i = makeImage(); names.push(i.name); i.onMouseDown = function () { i.opacity "
            "= 1; }; })();"
            "var img = makeImage();"
            "(function () { var secret = 41; img.onMouseUp = function () { globalThis.answer = secret + 1; "
            "}; })();"));
    EXPECT_TRUE(WasDeleted(Eval("names[0]")));  // its handler referred to it, yet it went
    ZebViewElement* image = NativeOf<ZebJSImage>("img");
    // The handler has to survive repeated collections, not only the one that follows the run which
    // set it.
    ASSERT_TRUE(Run("gcNow(); gcNow();"));
    EXPECT_TRUE(ZebWidgetRuntime::Instance().TriggerEvent(image, QZString("onMouseUp"), false));
    // The closure still holds 41, and the handler adds 1.
    EXPECT_EQ(Eval("answer"), "42");
}

TEST_F(ZebJSLifetimeTest, AnElementDeletedByItsOwnerLeavesAnInertObject) {
    ASSERT_TRUE(Run("var img = makeImage(); img.hOffset = 5;"));
    ZebViewElement* image = NativeOf<ZebJSImage>("img");
    // The runtime drops the element while the script still holds img, so from here on the image
    // pointer must not be used.
    ASSERT_TRUE(ZebWidgetRuntime::Instance().RemoveElement(image));
    // The writes cover a number, a window, a menu and a handler, each of which would reach the
    // element on a live object. The run has to finish without an error although there is no
    // element behind img.
    EXPECT_TRUE(
        Run("img.hOffset = 6; img.window = makeWindow(); img.contextMenuItems = [makeMenuItem()];"
            "img.onMouseDown = function () {}; var after = img.hOffset;"));
    // Reading 6 rather than the earlier 5 shows that the object keeps the last written value
    // itself.
    EXPECT_EQ(Eval("after"), "6");
}

TEST_F(ZebJSLifetimeTest, LoaderObjectsAreGlobalsThatLiveUntilTheContextGoes) {
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    auto view = std::make_unique<script_test::TestText>();
    script_test::TestText* text = view.get();
    ASSERT_TRUE(runtime.RegisterText(QZString("label"), std::move(view)));
    ASSERT_EQ(ZebJSCreateTextObject("label", text), 0);
    // The write reaches the native text through the global name, and the end of this run is also a
    // chance for the collector to take the object wrongly.
    ASSERT_TRUE(Run("label.hOffset = 3;"));
    EXPECT_EQ(text->GetHOffset(), 3);
    EXPECT_FALSE(WasDeleted("label"));
    ASSERT_TRUE(Run("label = null;"));  // a Text name is writable: its element goes with the object
    EXPECT_TRUE(WasDeleted("label"));
}

TEST_F(ZebJSLifetimeTest, AWindowWhoseLoaderNameIsDeletedLeavesItsViewsWithoutAWindow) {
    // The loader places views in windows itself, so nothing keeps the window's object alive for them.
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    script_test::TestWindow* rawWindow = nullptr;
    script_test::TestImage* rawView = nullptr;
    // The helper places the image with SetParentWindow() in C++, so no script assignment has tied
    // the image's object to the window's.
    ASSERT_NO_FATAL_FAILURE(LoadWindowWithImage(runtime, rawWindow, rawView));
    ASSERT_EQ(Eval("pic.window === main"), "true");
    ASSERT_TRUE(Run("delete main;"));
    // From here rawWindow dangles, so the checks below go through the view, the script and the
    // runtime.
    EXPECT_TRUE(WasDeleted("main"));
    // The view outlives its window here, so its parent pointer has to be cleared when the window
    // is deleted, or later uses would follow freed memory.
    EXPECT_EQ(rawView->GetParentWindow(), nullptr);
    EXPECT_EQ(Eval("pic.window"), "null");
    // The runtime's own pointer to the main window is cleared as well.
    EXPECT_EQ(runtime.GetMainWindow(), nullptr);
}

TEST_F(ZebJSLifetimeTest, ALoaderObjectGoesAfterTheRunInWhichItsNameLetsGoOfItWhateverTheWay) {
    // One way for a global name to let go of its object. Where dropLast is set, the object must
    // survive the first step and go only after the second.
    struct Case {
        const char* drop;      // %s: the global name
        const char* dropLast;  // lets go of a second holder, or null
    };
    // The name is deleted, replaced by a getter, or overwritten while an array still holds the
    // object. In the third case "label2 = 0" alone must delete nothing; "keep = null" then does.
    const Case cases[] = {
        {"delete %s;", nullptr},
        {"Object.defineProperty(this, '%s', {get: function () { return 1; }});", nullptr},
        {"var keep = [%s]; %s = 0;", "keep = null;"},
    };
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        // Each case gets a fresh name, label0 to label2, because an earlier case can leave its
        // name behind as a getter or a number.
        const std::string name = "label" + std::to_string(index++);
        auto view = std::make_unique<script_test::TestText>();
        script_test::TestText* text = view.get();
        ASSERT_TRUE(runtime.RegisterText(QZString(name.c_str()), std::move(view)));
        ASSERT_EQ(ZebJSCreateTextObject(name.c_str(), text), 0);
        ASSERT_TRUE(Run((name + ".hOffset = 1;").c_str()));  // holds on to it
        EXPECT_FALSE(WasDeleted(name));
        char drop[160];
        // The name is passed twice for the template that uses it twice; the others take it once,
        // and printf ignores surplus arguments.
        std::snprintf(drop, sizeof drop, c.drop, name.c_str(), name.c_str());
        ASSERT_TRUE(Run(drop));
        if (c.dropLast != nullptr) {
            EXPECT_FALSE(WasDeleted(name));
            ASSERT_TRUE(Run(c.dropLast));
        }
        EXPECT_TRUE(WasDeleted(name));
    }
}

TEST_F(ZebJSLifetimeTest, RunsThatCanFinalizeNothingLeaveTheCollectorAloneUntilGarbagePilesUp) {
    if (ZebJSGCStressEnabled()) GTEST_SKIP() << "the stress switch collects in every native call";
    auto view = std::make_unique<script_test::TestText>();
    script_test::TestText* text = view.get();
    ASSERT_TRUE(ZebWidgetRuntime::Instance().RegisterText(QZString("label"), std::move(view)));
    ASSERT_EQ(ZebJSCreateTextObject("label", text), 0);
    ASSERT_TRUE(Run("label.hOffset = 1;"));  // the first run after a new object collects
    // The baseline is taken after that first collecting run, so that its collection is not counted
    // against the next one.
    const uint32_t collections = JS_GetGCParameter(Cx(), JSGC_MAJOR_GC_NUMBER);
    // This run makes a few short-lived values but lets go of no element, so the count must not
    // move at all.
    ASSERT_TRUE(Run("label.hOffset = 2; var s = String(new Date());"));
    EXPECT_EQ(JS_GetGCParameter(Cx(), JSGC_MAJOR_GC_NUMBER), collections);
    // A hundred thousand dead objects are enough garbage for a collection even though none of them
    // has an element.
    ASSERT_TRUE(Run("var junk = []; for (var i = 0; i < 100000; i++) junk.push({i: i}); junk = null;"));
    EXPECT_GT(JS_GetGCParameter(Cx(), JSGC_MAJOR_GC_NUMBER), collections);
}

TEST_F(ZebJSLifetimeTest, MemoryHeldOutsideTheCollectorsHeapDoesNotPileUpBetweenRuns) {
    if (ZebJSGCStressEnabled()) GTEST_SKIP() << "the stress switch collects in every native call";
    ASSERT_TRUE(Run("var big = null;"));
    const uint32_t collections = JS_GetGCParameter(Cx(), JSGC_MAJOR_GC_NUMBER);
    // Each run replaces a string of a megabyte: little in the collector's own heap, much outside,
    // and none of it counted where the host can see it.
    for (int run = 0; run < 2 * ZebJSContext::kMaxRunsWithoutCollection; ++run)
        ASSERT_TRUE(Run("big = 'x'.repeat(1 << 20) + Math.random();"));
    EXPECT_GT(JS_GetGCParameter(Cx(), JSGC_MAJOR_GC_NUMBER), collections);
}

TEST_F(ZebJSLifetimeTest, ARootKeepsAnObjectAliveUntilItIsReleased) {
    ZebJSRoot root;
    ASSERT_TRUE(Run("var name; var made = makeImage(); name = made.name;"));
    {
        // The stack root lives in its own block. If it were still in scope when "made" is cleared,
        // it would keep the image alive and the check would prove nothing about ZebJSRoot.
        JS::RootedValue made(Cx());
        ASSERT_TRUE(EvalValue("made", &made));
        root.Root(Cx(), &made.toObject());
    }
    ASSERT_TRUE(Run("made = null;"));
    EXPECT_FALSE(WasDeleted(Eval("name")));  // only the root holds it, across a collection
    root.Unroot();
    // Unroot() only lets go; this otherwise empty run gives the collector the occasion to take the
    // image.
    ASSERT_TRUE(Run("1;"));
    EXPECT_TRUE(WasDeleted(Eval("name")));
}

TEST(ZebJSEndOfContextTest, ARootThatOutlivesItsContextIsReleasedByIt) {
    // The root is declared before the context exists and is destroyed after it has gone. The
    // context must therefore release it, or its destructor would be left with an engine that no
    // longer exists.
    ZebJSRoot root;
    ASSERT_EQ(ZebJSCreateContext(), 0);
    JSContext* cx = ZebJSGetContext()->GetContext();
    // The new object is handed over at once, because nothing else roots it until then.
    root.Root(cx, JS_NewPlainObject(cx));
    EXPECT_TRUE(root.IsRooted());
    EXPECT_EQ(ZebJSDestroyContext(), 0);
    EXPECT_FALSE(root.IsRooted());
}

TEST(ZebJSEndOfContextTest, EveryElementIsDeletedViewsFirstBeforeTheEngineGoes) {
    script_test::LogCapture log;
    // The list of deletions is shared between tests, so this one, which has no fixture, empties it
    // before counting.
    script_test::Deleted().clear();
    ASSERT_EQ(ZebJSCreateContext(), 0);
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    script_test::TestWindow* rawWindow = nullptr;
    script_test::TestImage* rawView = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadWindowWithImage(runtime, rawWindow, rawView));
    // Unlike the window and the image, which the runtime owns, the item is handed over to its
    // script object.
    auto item = std::make_unique<ZebObjContextMenuItem>();
    item->SetName(QZString("item"));
    ASSERT_EQ(ZebJSCreateMenuItemObject("item", std::move(item)), 0);
    // Now the image's object refers to both the item and the window, so the teardown meets objects
    // that depend on each other.
    ASSERT_TRUE(ZebJSEvaluateScript(QZString("pic.contextMenuItems = [item]; pic.window = main;"), "t",
                                    QZString(), 1, true));

    EXPECT_EQ(ZebJSDestroyContext(), 0);
    // The comparison includes the order: the view goes while its window still exists.
    EXPECT_EQ(script_test::Deleted(), (std::vector<std::string>{"pic", "main"}));
    EXPECT_EQ(runtime.GetMainWindow(), nullptr);
    // The capture was set up before the context, so this covers messages from creation, script and
    // teardown alike.
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
