// The Image class on real image views: its own properties (value written, value read back, what the
// view holds), the argument forms of fade, slide, moveTo and reload, the constructor, and the life
// of images made by scripts.
#include "script/ZebJSImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RenderedScriptTest.h"
#include "core/ZebWidgetRuntime.h"
#include "render/QZImage.h"
#include "script/ZebJSWindow.h"

namespace {

// Whether an element of the widget bears the name (script-made elements are not recorded ones).
bool IsListed(const std::string& name) {
    // The runtime also fills in a message, which is dropped here. The lifetime tests use the
    // answer as a sign that a native object still exists.
    QZString message;
    return ZebWidgetRuntime::Instance().IsNameUsed(QZString(name.c_str()), message);
}

class ZebJSImageTest : public script_test::RenderedScriptTest {
protected:
    // The file name has a blank so that the escaped form of a path can be tested, and the sides of
    // 30 and 20 are the numbers that later sizes and slides are worked out from.
    void SetUp() override {
        RenderedScriptTest::SetUp();
        path = WritePng("a b.png", 30, 20);
        ASSERT_TRUE(Run("var img = new Image();"));
        // Neither pointer is owned. Both stay valid while the script's global img holds the
        // object, so a test must not clear or replace img and then use them.
        image = NativeOf<ZebJSImage>("img");
        ASSERT_NE(image, nullptr);
        view = dynamic_cast<QZImage*>(image->GetView());
        ASSERT_NE(view, nullptr);
    }
    std::string path;
    ZebObjImage* image = nullptr;
    QZImage* view = nullptr;
};

TEST_F(ZebJSImageTest, PropertiesGoToTheViewAndReadBackFromIt) {
    // The script form of the path escapes its blank; the view gets the platform form.
    std::string scriptPath = path;
    // The C++ literal holds two backslashes and a blank. The script's own string literal reduces
    // them to one backslash and a blank, and the property reads back as the plain path.
    scriptPath.replace(scriptPath.find(' '), 1, "\\\\ ");
    const std::string setSource = "img.src = '" + scriptPath + "'";
    // Each row runs a write, evaluates a read and compares it with the value, then asks the view
    // itself, so a value merely remembered on the script side would not pass.
    struct Row {
        std::string write;
        const char* read;
        std::string value;
        std::function<bool()> view;
    };
    // The rows run in order on one image and build on each other: the refused 'patchwork' leaves
    // the tile set just before. Rotation is rounded down, so 45.9 gives 45 and -0.5 gives -1,
    // while Infinity becomes 0. A width of -1 returns to the picture's own 30.
    const Row rows[] = {
        {setSource, "img.src", path, [&] { return view->GetSrc() == path.c_str(); }},
        {"0", "[img.srcWidth, img.srcHeight].join()", "30,20", [&] { return view->IsLoaded(); }},
        {"img.srcWidth = 5", "img.srcWidth", "30", [] { return true; }},  // read-only
        {"img.rotation = 45.9", "img.rotation", "45", [&] { return view->GetRotation() == 45.0f; }},
        {"img.rotation = -0.5", "img.rotation", "-1", [&] { return view->GetRotation() == -1.0f; }},
        {"img.rotation = Infinity", "img.rotation", "0", [&] { return view->GetRotation() == 0.0f; }},
        {"img.hRegistrationPoint = 5", "img.hRegistrationPoint", "5",
         [&] { return view->GetRegistrationX() == 5; }},
        {"img.vRegistrationPoint = '7'", "img.vRegistrationPoint", "7",
         [&] { return view->GetRegistrationY() == 7 && view->GetRegistrationX() == 5; }},
        {"img.clipRect = '1, 2, 3, 4'", "img.clipRect", "1, 2, 3, 4",
         [&] {
             // The script gives x, y, width and height, while the view holds edges: 1 + 3 makes
             // the right edge 4 and 2 + 4 the bottom edge 6.
             return view->GetClipRect() == QZEdgeRect{1, 2, 4, 6};
         }},
        {"img.clipRect = ''", "img.clipRect", "", [&] { return !view->HasClipRect(); }},
        {"img.fillMode = 'TILE'", "img.fillMode", "tile",
         [&] { return view->GetFillMode() == QZImage::kFillTile; }},
        {"img.fillMode = 'patchwork'", "img.fillMode", "tile", [] { return true; }},
        {"img.tileOrigin = 'bottomRight'", "img.tileOrigin", "bottomRight",
         [&] { return view->GetTileOrigin() == QZImage::kTileBottomRight; }},
        {"img.colorize = '#ff8000'", "img.colorize", "#FF8000",
         [&] {
             // The colour bytes ff and 80 are 255 and 128. The script reads the colour back in
             // capitals.
             QZColor color;
             return view->GetColorize(color) && color.red == 255 && color.green == 128;
         }},
        {"img.colorize = ''", "img.colorize", "",
         [&] {
             QZColor color;
             return !view->GetColorize(color);
         }},
        {"img.hslTinting = '10, 20, 30'", "img.hslTinting", "10, 20, 30", [] { return true; }},
        {"img.hslTinting = 'pink'", "img.hslTinting", "", [] { return true; }},  // unparsable clears
        {"img.hslAdjustment = '-5, 10, 15'", "img.hslAdjustment", "-5, 10, 15", [] { return true; }},
        {"img.width = 60; img.height = 10", "[img.width, img.height].join()", "60,10",
         [&] { return view->GetSize() == QSize(60, 10); }},
        {"img.width = -1", "img.width", "30", [&] { return view->GetSize().width() == 30; }},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(Run(row.write.c_str())) << row.write;
        EXPECT_EQ(Eval(row.read), row.value) << row.write;
        EXPECT_TRUE(row.view()) << row.write;
    }
    // Values that were ignored or cleared, and the write to the read-only srcWidth, must pass
    // without a script error.
    EXPECT_TRUE(log.Of("script error").empty());
}

TEST_F(ZebJSImageTest, TheSourceOfALoadedPictureIsNotLoadedAgainAndReloadForgetsIt) {
    // Setting the source alone does not load the picture; reading srcWidth measures it and so
    // forces the load that the next line relies on.
    ASSERT_TRUE(Run(("img.src = '" + path + "'; var w = img.srcWidth;").c_str()));
    ASSERT_TRUE(view->IsLoaded());
    ASSERT_TRUE(Run("img.src = img.src;"));
    EXPECT_TRUE(view->IsLoaded());  // the same source, loaded: nothing happened
    ASSERT_TRUE(Run("img.reload();"));
    EXPECT_FALSE(view->IsLoaded());  // loads again when it is next drawn or measured
    // Measuring loads the picture again, so the width is right straight after a reload.
    EXPECT_EQ(Eval("img.srcWidth"), "30");
    ASSERT_TRUE(Run("img.useFileIcon = 1;"));
    EXPECT_TRUE(view->GetUseFileIcon());
    EXPECT_FALSE(view->IsLoaded());  // a changed setting reloads
    EXPECT_EQ(Eval("img.useFileIcon"), "true");
}

TEST_F(ZebJSImageTest, RotationForcesARedrawEvenWithAutomaticUpdatesOff) {
    // With automatic updates off, a plain change such as hOffset causes no redraw, so a rise in
    // the count can only come from the rotation.
    Host().SetAutomaticUpdates(false);
    const int before = redraws.runs;
    ASSERT_TRUE(Run("img.hOffset = 3;"));
    EXPECT_EQ(redraws.runs, before);
    ASSERT_TRUE(Run("img.rotation = 10;"));
    EXPECT_EQ(redraws.runs, before + 1);
    ASSERT_TRUE(Run("img.hOffset = 4;"));
    EXPECT_EQ(redraws.runs, before + 1);  // the flag went with that redraw
}

TEST_F(ZebJSImageTest, AnimationMethodsTakeTheirArgumentsByCount) {
    ASSERT_TRUE(Run(("img.src = '" + path + "';").c_str()));
    // A row holds the call, its result as text, the least time the animation must sleep in
    // milliseconds, and a check of the state afterwards. Later rows start from the state that
    // earlier ones left.
    struct Row {
        const char* call;
        const char* result;
        std::int64_t sleptMin;  // -1: nothing ran
        std::function<bool()> after;
    };
    // Durations are in tenths of a second: 5 sleeps 500 ms, and 0 is raised to one tenth for a
    // fade. A fade given two or four arguments takes 1000 ms. Opacity is held to 0 through 255, so
    // 300 ends at 255 and -4 at 0. Slide amounts are percentages of the 30 by 20 picture: 50 gives
    // 15 and 10, and 500 is held to 100. Too few arguments give null, but an unknown direction
    // such as 'Down' gives 0 without sliding.
    const Row rows[] = {
        {"img.fade(255, 0, 5)", "0", 500, [&] { return image->GetOpacity() == 0; }},
        {"img.fade(0, 128, 5, 1)", "0", 1000, [&] { return image->GetOpacity() == 128; }},  // 3 args only
        {"img.fade(0, 300)", "0", 1000, [&] { return image->GetOpacity() == 255; }},
        {"img.fade(0, 255, 1000)", "0", 10000, [] { return true; }},  // held to 100 tenths
        {"img.fade(NaN, -4, 0)", "0", 100, [&] { return image->GetOpacity() == 0; }},
        {"img.fade(10)", "null", -1, [&] { return image->GetOpacity() == 0; }},
        {"(img.opacity = 255, img.slide('up'))", "null", -1,
         [&] { return view->GetContentOffset() == QPoint(); }},
        {"img.slide('upleft', 50)", "0", 1000, [&] { return view->GetContentOffset() == QPoint(-15, -10); }},
        {"img.slide('reset', 0)", "0", 0, [&] { return view->GetContentOffset() == QPoint(); }},
        {"img.slide('Down', 500, 2)", "0", -1,
         [&] { return view->GetContentOffset() == QPoint(); }},  // no word
        {"img.slide('downright', 500, 2)", "0", 200,
         [&] { return view->GetContentOffset() == QPoint(30, 20); }},
        {"img.moveTo(10, 20, 3)", "0", 300,
         [&] { return image->GetHOffset() == 10 && image->GetVOffset() == 20; }},
        {"img.moveTo(-7.9, 1e300)", "0", 1000,
         [&] {
             // moveTo drops the fraction towards zero, so -7.9 gives -7, unlike rotation. For
             // 1e300 no particular number is expected, only that the script and the native object
             // agree.
             return image->GetHOffset() == -7 && Eval("img.vOffset") == std::to_string(image->GetVOffset());
         }},
        {"img.moveTo(1)", "null", -1, [&] { return image->GetHOffset() == -7; }},
        {"img.reload()", "undefined", -1, [] { return true; }},
    };
    for (const Row& row : rows) {
        // Both counters are read just before the call, because the clock and the redraw count run
        // on through the whole table.
        const int redrawsBefore = redraws.runs;
        const std::int64_t before = clock.TotalSlept();
        ASSERT_TRUE(Run((std::string("var result = ") + row.call + ";").c_str())) << row.call;
        const std::int64_t slept = clock.TotalSlept() - before;
        EXPECT_EQ(Eval("String(result)"), row.result) << row.call;
        // A negative minimum marks calls that must not move the clock at all. Redraws are not
        // counted for them.
        if (row.sleptMin < 0) {
            EXPECT_EQ(slept, 0) << row.call;
        } else {
            EXPECT_GE(slept, row.sleptMin) << row.call;
            // The sleep may exceed the minimum by less than one tenth of a second, which leaves
            // room for the animation's last step but not for a duration one unit longer.
            EXPECT_LT(slept, row.sleptMin + 100) << row.call;
            // The redraw before the animation, and the one after the run.
            EXPECT_EQ(redraws.runs, redrawsBefore + 2) << row.call;
        }
        EXPECT_TRUE(row.after()) << row.call;
    }
}

TEST_F(ZebJSImageTest, TheConstructorTakesOnlyAWindowAndTheImageKeepsItsWindowAlive) {
    // A try statement yields the value of its catch block, so Eval returns the message directly. A
    // plain value is named by its typeof, which is why null appears as object below, and a native
    // object by its class.
    EXPECT_EQ(Eval("try { new Image(42); } catch (e) { e.message }"),
              "Image constructor: Invalid parameter type (number instead of Window)");
    EXPECT_EQ(Eval("try { new Image(img); } catch (e) { e.message }"),
              "Image constructor: Invalid parameter type (Image instead of Window)");
    EXPECT_EQ(Eval("try { new Image(null); } catch (e) { e.message }"),
              "Image constructor: Invalid parameter type (object instead of Window)");
    const std::string name = Eval("img.name");
    EXPECT_EQ(name.substr(0, 5), "image");
    EXPECT_EQ(name, image->GetName().ToStdString());

    // The window is held only by a local variable of the function, so once the function returns
    // nothing but the image can keep it alive. Its name is saved first, as the way to look for it
    // later.
    ASSERT_TRUE(
        Run("var inWindow; var windowName; (function () { var w = new Window(); windowName = w.name;"
            "inWindow = new Image(w); })();"));
    EXPECT_TRUE(IsListed(Eval("windowName")));  // the image's object keeps the window's alive
    // This pointer is good only until inWindow is cleared below, when the image is collected
    // together with its window.
    ZebObjImage* placed = NativeOf<ZebJSImage>("inWindow");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(Eval("inWindow.window.name"), Eval("windowName"));
    EXPECT_NE(placed->GetParentWindow(), nullptr);
    // Both go in one collection; the image never points at a window that went first.
    ASSERT_TRUE(Run("inWindow = null;"));
    EXPECT_FALSE(IsListed(Eval("windowName")));
}

TEST_F(ZebJSImageTest, AnImageKeptOnlyInALocalVariableIsGoneAfterItsRun) {
    // The name is copied out before the function ends, since afterwards no script value leads to
    // the image. The check relies on the collection that has taken place by the end of the run.
    ASSERT_TRUE(Run("var name; (function () { var local = new Image(); name = local.name; })();"));
    EXPECT_FALSE(IsListed(Eval("name")));
    ZebWindowElement* found = nullptr;
    EXPECT_FALSE(ZebWidgetRuntime::Instance().FindWindow(QZString(Eval("name").c_str()), found));
    // A made image forces the redraw of its run.
    Host().SetAutomaticUpdates(false);
    // Updates are already off when the count is taken, so the single extra redraw comes from
    // making the image and not from an ordinary change.
    const int before = redraws.runs;
    ASSERT_TRUE(Run("var another = new Image();"));
    EXPECT_EQ(redraws.runs, before + 1);
    EXPECT_FALSE(Run("img.foo = 1;"));
    // The newest script error is the one examined, so earlier entries in the log would not matter.
    EXPECT_NE(log.Of("script error")
                  .back()
                  .find("'foo' is not an Image object attribute (check spelling and case)"),
              std::string::npos);
}

}  // namespace
