/*
 * Tests QZImage inside a window: loading and its failures, sizes, tiling, rotation, colour
 * effects, hit tests, slides, GIF animation and remote sources. Add and AddFile put an image into
 * the window, Draw lays out and paints the view tree into a cleared picture, and the tests then
 * read single pixels of it. Pictures load on first need, so several tests call GetIntrinsicSize
 * just to bring that about before they look at state or at the captured log. Time comes from a
 * manual clock, which makes slides and animations repeatable without real waiting.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/ZebClockManual.h"
#include "render/QZContainerView.h"
#include "render/QZImage.h"
#include "render/QZWindow.h"
#include "render/ZebCurlUrlFetcher.h"
#include "render/ZebImageDecoder.h"
#include "render/ZebImageSources.h"
#include "render/ZebUrlFetcher.h"
#include "tests/render/gui/ImageTestSupport.h"
#include "tests/render/gui/ViewTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

using imagetest::PngBytes;
using imagetest::WriteTempFile;
using viewtest::PixelAt;

// The format keeps colours unpremultiplied, while Draw returns premultiplied ones, so a
// translucent pixel has to go through qPremultiply before the two are compared.
QImage Filled(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A square whose top-left quadrant is red and the rest blue.
QImage Quadrants(int side) {
    QImage image = Filled(side, side, qRgb(0, 0, 255));
    // With a side of 2 the red quadrant is the single pixel (0, 0).
    for (int y = 0; y < side / 2; ++y)
        for (int x = 0; x < side / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// Loose bounds instead of exact colours, since turning and scaling may blend neighbouring pixels.
// Green is not looked at, and a half transparent pixel counts as neither colour.
bool IsRed(QRgb p) { return qRed(p) > 200 && qBlue(p) < 60 && qAlpha(p) > 200; }
bool IsBlue(QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qAlpha(p) > 200; }

// Gives each test a window, a captured log, a manual clock and a private TMPDIR. The environment
// variable belongs to the whole process, so TearDown has to put it back for the tests that follow.
class QZImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.Create());
        window.SetFrame(QRect(0, 0, 300, 300));
        // Temporary files of remote fetches land in a folder of this test's own.
        tempFolder = qztest::MakeTempDir("tmpdir");
        // The value is copied at once, because setenv may invalidate the pointer that getenv
        // returned. The flag tells a variable that was not set from an empty one, so that TearDown
        // can remove it again.
        const char* old = std::getenv("TMPDIR");
        savedTmpDir = old ? old : "";
        hadTmpDir = old != nullptr;
        ::setenv("TMPDIR", tempFolder.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmpDir) {
            ::setenv("TMPDIR", savedTmpDir.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    // Adopt takes over the reference that comes with creation, and the copy in images keeps the
    // view alive. The returned plain pointer therefore stays usable after RemoveView, until images
    // is cleared.
    QZImage* Add(QPoint position = QPoint(0, 0)) {
        auto image = QZRef<QZView>::Adopt(new QZImage(nullptr, nullptr));
        image->SetPosition(position);
        window.AddView(image.Get());
        images.push_back(image);
        return static_cast<QZImage*>(image.Get());
    }
    // Sets the source without reading it; the file is opened when a size or a draw first needs the
    // picture.
    QZImage* AddFile(const QImage& picture, QPoint position = QPoint(0, 0)) {
        QZImage* image = Add(position);
        image->SetSrc(QZString(WriteTempFile("picture.png", PngBytes(picture)).c_str()));
        return image;
    }
    QImage Draw() {
        // Layout has to be brought up to date before drawing, or a view changed since the last
        // draw could be painted at its old place.
        window.GetRootView()->UpdateLayoutTree();
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Clearing it makes "nothing was painted here"
        // testable as the value 0.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        window.GetRootView()->DrawTree(painter);
        return image;
    }

    // Members are destroyed in reverse order: the view references go first, then the window, and
    // the clock and the log last, so both are still there while views and window are taken down.
    imagetest::LogCapture log;
    ZebClockManual clock;
    ZebScopedClock scopedClock{clock};
    QZWindow window;
    std::vector<QZRef<QZView>> images;
    std::string tempFolder;
    std::string savedTmpDir;
    bool hadTmpDir = false;
};

TEST_F(QZImageTest, AFileLoadsWhenFirstNeededAndDrawsAtItsNaturalSize) {
    QImage picture = Filled(20, 10, qRgba(0, 128, 255, 255));
    picture.setPixel(19, 9, qRgba(255, 0, 0, 128));
    QZImage* image = AddFile(picture, {5, 6});
    // Has to be asked before the size, since GetIntrinsicSize is what loads the file.
    EXPECT_FALSE(image->IsLoaded());
    EXPECT_EQ(image->GetIntrinsicSize(), QSize(20, 10));
    EXPECT_TRUE(image->IsLoaded());
    const QImage drawn = Draw();
    EXPECT_EQ(PixelAt(drawn, 5, 6), qPremultiply(qRgba(0, 128, 255, 255)));
    // The picture's last pixel (19, 9) lands at 5 + 19 = 24 and 6 + 9 = 15. One column further
    // right nothing is painted.
    EXPECT_EQ(PixelAt(drawn, 24, 15), qPremultiply(qRgba(255, 0, 0, 128)));
    EXPECT_EQ(PixelAt(drawn, 25, 15), 0u);
    EXPECT_TRUE(log.errors.empty());
    // Half opaque.
    image->SetOpacity(128);
    // An opaque pixel at opacity 128 of 255 ends with an alpha of about 128; the 1 allows for
    // rounding.
    EXPECT_NEAR(qAlpha(PixelAt(Draw(), 5, 6)), 128, 1);
}

TEST_F(QZImageTest, UnreadableFilesShowTheMissingPictureAndAreLoggedOnce) {
    const std::string folder = qztest::MakeTempDir("bad");
    const QByteArray png = PngBytes(Filled(40, 30, qRgb(9, 9, 9)));
    // Returns the path it wrote, so that a file can be made right inside the list of sources.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary).write(bytes.constData(), bytes.size());
        return folder + "/" + name;
    };
    const std::string oversized = folder + "/oversized.png";
    write("oversized.png", png);
    // Grows the file to one byte over the limit. Its beginning is still a valid PNG, so the size
    // is the reason to refuse it.
    std::filesystem::resize_file(oversized, static_cast<std::uintmax_t>(kZebMaxImageFileBytes) + 1);
    const std::string fifo = folder + "/fifo.png";
    // Opening a pipe that has no writer blocks a plain reader, so a loader that did not look at
    // the kind of file first would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sources[] = {
        folder + "/absent.png",
        folder,
        fifo,
        oversized,
        write("truncated.png", png.left(png.size() / 2)),
        write("huge.png", imagetest::PngWithClaimedSize(100000, 100000)),
        write("words.png", QByteArray("no picture here")),
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        log.errors.clear();
        QZImage* image = Add();
        image->SetSrc(QZString(source.c_str()));
        // A failed load reports no size of its own, though the bitmap it holds is the 54 by 51
        // missing picture.
        EXPECT_EQ(image->GetIntrinsicSize(), QSize(0, 0));
        EXPECT_EQ(image->GetBitmapSize(), QSize(54, 51));
        // Without an explicit size the frame would be empty, since the intrinsic size is 0, and
        // the missing picture would have no room to show.
        image->SetWidth(54);
        image->SetHeight(51);
        const QImage drawn = Draw();
        // The second draw checks that the failure is remembered: another attempt to load would log
        // a second line.
        Draw();
        EXPECT_EQ(log.errors, std::vector<std::string>{"QZImage: Can't load image \"" + source + "\""});
        EXPECT_GT(qAlpha(PixelAt(drawn, 27, 25)), 0);
        // Taken out so that the next source's pixel check cannot be met by this image, which lies
        // at the same place.
        window.RemoveView(image);
    }
}

// The engine's icon has a picture drawn for each of its sides: transparent round the tile's corner,
// opaque inside. Its pictures are not among those widgets name.
TEST(ZebEngineIcon, EverySideHasItsOwnPicture) {
    const QIcon icon = ZebEngineIcon();
    for (const int side : {16, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << side;
        const QImage picture = icon.pixmap(QSize(side, side)).toImage();
        // Stops the test on a mismatch, because the pixel reads below need the full size and QIcon
        // may return a smaller pixmap than the one asked for.
        ASSERT_EQ(picture.size(), QSize(side, side)) << side;
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << side;
        EXPECT_EQ(qAlpha(picture.pixel(side / 2, side / 2)), 255) << side;
    }
    EXPECT_TRUE(ZebLoadPngResource(QZString("engine-icon-16.png")).isNull());
    EXPECT_TRUE(ZebLoadPngResource(QZString("ENGINE-ICON-16")).isNull());
}

TEST_F(QZImageTest, EngineResourcesAreFoundByNameWithoutRegardToCase) {
    struct Case {
        const char* name;
        QSize size;
    } const cases[] = {
        {"MISSING_IMAGE", {54, 51}}, {"AboutBox-1", {400, 223}},     {"aboutbox-2", {400, 223}},
        {"Backdrop_Tile", {30, 30}}, {"BACKDROP_GEARS", {330, 302}}, {"pref_general", {32, 32}},
        {"PREF_GENERIC", {32, 32}},  {"Pref_Window", {32, 32}},
    };
    for (const Case& c : cases) {
        QZImage* image = Add();
        image->SetResourceName(QZString(c.name));
        EXPECT_EQ(image->GetIntrinsicSize(), c.size) << c.name;
        const QImage drawn = Draw();
        // The centre pixel shows that the resource holds a drawn picture and not just the right
        // dimensions.
        EXPECT_GT(qAlpha(PixelAt(drawn, c.size.width() / 2, c.size.height() / 2)), 0) << c.name;
        window.RemoveView(image);
    }
    EXPECT_TRUE(log.errors.empty());

    // A name with folders in it must not be found, even if it ends in the name of a real picture.
    for (const char* name : {"NO_SUCH_PICTURE", "../png/MISSING_IMAGE", "engine/png/MISSING_IMAGE"}) {
        log.errors.clear();
        QZImage* image = Add();
        image->SetResourceName(QZString(name));
        // The size makes the frame cover the pixel tested below. Unlike a file that fails to load,
        // an unknown resource paints nothing there, not even the missing picture.
        image->SetWidth(50);
        image->SetHeight(50);
        EXPECT_EQ(image->GetIntrinsicSize(), QSize(0, 0));
        EXPECT_FALSE(image->IsLoaded());
        EXPECT_EQ(PixelAt(Draw(), 20, 20), 0u) << name;
        Draw();
        EXPECT_EQ(log.errors, std::vector<std::string>{
                                  std::string("QZImage: Can't create image from resource \"") + name + "\""});
        window.RemoveView(image);
    }
}

TEST_F(QZImageTest, FileIconsAreTheDesktopsIconsOfTheFile) {
    const std::string file = WriteTempFile("notes.txt", QByteArray("some notes"));
    QZImage* image = Add();
    image->SetUseFileIcon(true);
    image->SetSrc(QZString(file.c_str()));
    const QSize size = image->GetIntrinsicSize();
    EXPECT_GT(size.width(), 0);
    // The icon comes from the desktop's theme, so just a range can be checked, not an exact size.
    EXPECT_LE(size.width(), 32);
    EXPECT_TRUE(log.errors.empty());

    QZImage* missing = Add();
    missing->SetUseFileIcon(true);
    // A path without a file gets no general icon by its ending; the load fails with a message of
    // its own.
    missing->SetSrc(QZString((file + ".gone").c_str()));
    EXPECT_EQ(missing->GetIntrinsicSize(), QSize(0, 0));
    EXPECT_FALSE(missing->IsLoaded());
    EXPECT_EQ(log.errors,
              std::vector<std::string>{"QZImage: Can't load file icon from \"" + file + ".gone\""});
}

TEST_F(QZImageTest, HslSettersBringTheirValuesIntoRange) {
    // Hue wraps round: -30 becomes 330 and 721 becomes 1. But 360 stays as it is, 720 comes down
    // to 360 and not to 0, and -360 becomes 0. Saturation is held to 0 to 100 and lightness to
    // -100 to 100.
    struct Case {
        QZHSL in, stored;
    } const tints[] = {
        {{-30, 50, 0}, {330, 50, 0}},  {{720, 50, 0}, {360, 50, 0}}, {{721, 50, 0}, {1, 50, 0}},
        {{360, 50, 0}, {360, 50, 0}},  {{-360, 50, 0}, {0, 50, 0}},  {{10, 150, -150}, {10, 100, -100}},
        {{10, -5, 150}, {10, 0, 100}},
    };
    QZImage* image = Add();
    for (const Case& c : tints) {
        image->SetHSLTinting(c.in);
        QZHSL stored;
        ASSERT_TRUE(image->GetHSLTinting(stored));
        EXPECT_EQ(stored, c.stored) << c.in.ToString().ToStdString();
    }
    // An empty tint switches tinting off. The getter then returns false, so its output must not be
    // used.
    image->SetHSLTinting(std::nullopt);
    QZHSL none;
    EXPECT_FALSE(image->GetHSLTinting(none));
    // The adjustment is cut off at its limits instead of wrapping: a hue of -200 becomes -180, not
    // 160.
    image->SetHSLAdjustment(-200, 101, -300);
    EXPECT_EQ(image->GetHSLAdjustment(), (QZHSL{-180, 100, -100}));
    image->SetHSLAdjustment(200, -101, 300);
    EXPECT_EQ(image->GetHSLAdjustment(), (QZHSL{180, -100, 100}));
}

TEST_F(QZImageTest, ColourEffectsAreAppliedOnceAlsoWhenThePictureIsScaled) {
    // Index 127 of the colorize palette: the colour itself. A second pass would move it again.
    QZImage* natural = AddFile(Filled(10, 10, qRgb(127, 128, 127)), {0, 0});
    QZImage* scaled = AddFile(Filled(10, 10, qRgb(127, 128, 127)), {50, 0});
    scaled->SetWidth(30);
    scaled->SetHeight(20);
    for (QZImage* image : {natural, scaled}) image->SetColorize(QZColor{255, 200, 60, 20});
    const QImage drawn = Draw();
    EXPECT_EQ(PixelAt(drawn, 5, 5), qRgb(200, 60, 20));
    // The middle of the scaled image: 50 + 30 / 2 across and 20 / 2 down. The colour has to equal
    // the unscaled one exactly.
    EXPECT_EQ(PixelAt(drawn, 65, 10), qRgb(200, 60, 20));
    // A change of effect reloads: the tint shows on the next draw.
    scaled->SetColorize(std::nullopt);
    scaled->SetHSLTinting(QZHSL{120, 100, 0});
    EXPECT_FALSE(scaled->IsLoaded());
    // Hue 120 at full saturation is pure green, so green has to be high and red nearly gone.
    const QRgb tinted = PixelAt(Draw(), 65, 10);
    EXPECT_GT(qGreen(tinted), 200);
    EXPECT_LT(qRed(tinted), 10);
}

TEST_F(QZImageTest, TilesMeetTheChosenCornerExactly) {
    QImage tile = Filled(30, 30, qRgb(128, 128, 128));
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    tile.setPixel(29, 29, qRgb(0, 0, 255));
    // firstTile is where the first whole tile starts in the 100 by 70 frame. Anchored right, three
    // tiles leave 100 - 90 = 10 columns; anchored at the bottom, two tiles leave 70 - 60 = 10
    // rows.
    struct Case {
        int origin;
        QPoint firstTile;
    } const cases[] = {
        {QZImage::kTileTopLeft, {0, 0}},
        {QZImage::kTileBottomLeft, {0, 10}},
        {QZImage::kTileTopRight, {10, 0}},
        {QZImage::kTileBottomRight, {10, 10}},
    };
    QZImage* image = AddFile(tile, {0, 0});
    image->SetWidth(100);
    image->SetHeight(70);
    image->SetFillMode(QZImage::kFillTile);
    // Bottom right has to stay the last case, because the check after the loop draws with the
    // origin that the loop leaves set.
    for (const Case& c : cases) {
        image->SetTileOrigin(c.origin);
        const QImage drawn = Draw();
        EXPECT_EQ(PixelAt(drawn, c.firstTile.x(), c.firstTile.y()), qRgb(255, 0, 0)) << c.origin;
        EXPECT_EQ(PixelAt(drawn, c.firstTile.x() + 29, c.firstTile.y() + 29), qRgb(0, 0, 255)) << c.origin;
        // Two tiles to the right and one down is again a tile's red corner, so the pattern repeats
        // without a gap or an overlap.
        EXPECT_EQ(PixelAt(drawn, c.firstTile.x() + 60, c.firstTile.y() + 30), qRgb(255, 0, 0)) << c.origin;
    }
    // Bottom right: a tile ends in the frame's last pixel.
    EXPECT_EQ(PixelAt(Draw(), 99, 69), qRgb(0, 0, 255));
}

TEST_F(QZImageTest, StretchScalesToTheFrameAndAOnePixelPictureFillsIt) {
    QZImage* quadrants = AddFile(Quadrants(2), {0, 0});
    quadrants->SetWidth(40);
    quadrants->SetHeight(40);
    QZImage* dot = AddFile(Filled(1, 1, qRgba(0, 255, 0, 255)), {50, 0});
    dot->SetWidth(30);
    dot->SetHeight(12);
    const QImage drawn = Draw();
    // Scaled twentyfold, the centres of the source pixels lie at 10 and 30. The samples at 5 and
    // 35 are outside them, where smoothing has no second colour to blend in.
    EXPECT_TRUE(IsRed(PixelAt(drawn, 5, 5)));
    EXPECT_TRUE(IsBlue(PixelAt(drawn, 35, 35)));
    EXPECT_TRUE(IsBlue(PixelAt(drawn, 35, 5)));
    // Two opposite corners and an inner point: the single pixel has to fill the frame up to its
    // edges without fading out.
    for (const QPoint p : {QPoint(50, 0), QPoint(79, 11), QPoint(65, 6)})
        EXPECT_EQ(PixelAt(drawn, p.x(), p.y()), qRgb(0, 255, 0));
    EXPECT_EQ(PixelAt(drawn, 80, 6), 0u);
}

TEST_F(QZImageTest, RotationTurnsAboutTheCentreAndTheOffsetsNameTheRegistrationPoint) {
    for (const float degrees : {45.0f, -45.0f}) {
        SCOPED_TRACE(degrees);
        QZImage* image = AddFile(Quadrants(40), {100, 100});
        image->SetRotation(degrees);
        // Without an explicit point, a turned image takes its centre as registration point, and
        // the position says where that point lies: 100 - 20 = 80. The frame keeps the size of the
        // unturned picture.
        EXPECT_EQ(image->GetFrame(), QRect(80, 80, 40, 40));
        EXPECT_EQ(image->GetRegistrationPoint(), QPoint(20, 20));
        // A quadrant's centre is about 14 pixels from the middle (10 across and 10 down). Turned
        // by 45 degrees it lies on an axis, so the samples 15 pixels out fall inside it.
        const QImage drawn = Draw();
        // Clockwise for positive angles: the red quarter ends up above the centre, or to its left.
        EXPECT_TRUE(IsRed(PixelAt(drawn, degrees > 0 ? 100 : 85, degrees > 0 ? 85 : 100)));
        EXPECT_TRUE(IsBlue(PixelAt(drawn, degrees > 0 ? 100 : 115, degrees > 0 ? 115 : 100)));
        // The square's old corners lie outside the turned square.
        EXPECT_EQ(qAlpha(PixelAt(drawn, 81, 81)), 0);
        EXPECT_EQ(qAlpha(PixelAt(drawn, 118, 118)), 0);
        window.RemoveView(image);
    }
    // About an explicit point: the top-left corner, a quarter turn.
    QZImage* image = AddFile(Quadrants(40), {100, 100});
    // A clockwise quarter turn about this corner takes a point (x, y) of the picture to (-y, x).
    // The middle of the red quadrant, (10, 10), lands at (90, 110), the blue one's, (30, 30), at
    // (70, 130), and the old place is left empty.
    image->SetRegistrationPoint(0, 0);
    image->SetRotation(90);
    EXPECT_EQ(image->GetFrame().topLeft(), QPoint(100, 100));
    const QImage drawn = Draw();
    EXPECT_TRUE(IsRed(PixelAt(drawn, 90, 110)));
    EXPECT_TRUE(IsBlue(PixelAt(drawn, 70, 130)));
    EXPECT_EQ(qAlpha(PixelAt(drawn, 110, 110)), 0);
}

TEST_F(QZImageTest, ARegistrationPointMovesAnUnrotatedImageByBothCoordinatesOnceEitherIsSet) {
    QZImage* image = AddFile(Filled(20, 20, qRgb(1, 2, 3)), {100, 100});
    image->SetRegistrationPoint(10, 5);
    // The point is subtracted from the position: 100 - 10 = 90 and 100 - 5 = 95.
    EXPECT_EQ(image->GetFrame().topLeft(), QPoint(90, 95));
    // The unset one counts with its -1, as widgets laid out against the engine expect.
    image->SetRegistrationPoint(10, QZImage::kRegistrationUnset);
    // The unset coordinate gives 100 - (-1) = 101.
    EXPECT_EQ(image->GetFrame().topLeft(), QPoint(90, 101));
    image->SetRegistrationPoint(QZImage::kRegistrationUnset, 5);
    EXPECT_EQ(image->GetFrame().topLeft(), QPoint(101, 95));
    // With both unset there is no shift at all, so the frame returns to 100 and not to 101.
    image->SetRegistrationPoint(QZImage::kRegistrationUnset, QZImage::kRegistrationUnset);
    EXPECT_EQ(image->GetFrame().topLeft(), QPoint(100, 100));
}

TEST_F(QZImageTest, HitTestFollowsTheAlphaOrTheRectangleThroughTheRotationSlideAndClip) {
    QImage picture = Filled(20, 20, qRgb(10, 200, 10));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    QZImage* image = AddFile(picture, {100, 100});
    // Loads the picture first, as the frame takes its size from it.
    image->GetIntrinsicSize();
    image->SetTracking(QZView::kTrackPixels);
    EXPECT_FALSE(image->HitTest(101, 101));  // the transparent corner
    EXPECT_TRUE(image->HitTest(110, 110));
    EXPECT_FALSE(image->HitTest(121, 110));
    // Rectangle tracking ignores alpha, so the clear corner is hit as well.
    image->SetTracking(QZView::kTrackRectangle);
    EXPECT_TRUE(image->HitTest(101, 101));
    // Hiding the image or giving it opacity 0 rules out a hit even with rectangle tracking, which
    // is still set here.
    image->SetVisible(false);
    EXPECT_FALSE(image->HitTest(110, 110));
    image->SetVisible(true);
    image->SetOpacity(0);
    EXPECT_FALSE(image->HitTest(110, 110));
    image->SetOpacity(255);

    // A quarter turn about the centre takes the clear corner to the top right.
    image->SetTracking(QZView::kTrackPixels);
    image->SetRotation(90);
    // The frame is read again because it moved: the position now names the centre, so its corner
    // goes from (100, 100) to (90, 90).
    const QRect frame = image->GetFrame();
    EXPECT_TRUE(image->HitTest(frame.left() + 1, frame.top() + 1));
    EXPECT_FALSE(image->HitTest(frame.right() - 1, frame.top() + 1));
    // An angle that is no number turns nothing: the clear corner is back at the top left.
    for (const float odd : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        image->SetRotation(odd);
        EXPECT_EQ(image->GetRotation(), 0.0f);
        // Read again, since the image is back at angle 0 and its frame has moved back with it.
        const QRect upright = image->GetFrame();
        EXPECT_FALSE(image->HitTest(upright.left() + 1, upright.top() + 1));
        EXPECT_TRUE(image->HitTest(upright.right() - 1, upright.top() + 1));
        // Turned again so that the next odd value has a rotation to undo; otherwise its check
        // would pass without any effect.
        image->SetRotation(90);
    }
    image->SetRotation(0);

    // Slid 6 to the right: the clear corner is now 6 further right, and the frame's first columns
    // are empty.
    image->SetContentOffset(6, 0);
    // The offset moves the picture inside the frame, not the frame. Column 2 lies before the
    // picture, column 8 shows its column 2, which is clear in the top rows, and column 12 shows
    // column 6, which is opaque.
    const QRect slid = image->GetFrame();
    EXPECT_FALSE(image->HitTest(slid.left() + 2, slid.top() + 10));
    EXPECT_FALSE(image->HitTest(slid.left() + 8, slid.top() + 2));
    EXPECT_TRUE(image->HitTest(slid.left() + 12, slid.top() + 2));
    image->SetContentOffset(0, 0);
    // Outside the clip rectangle nothing is hit.
    image->SetClipRect(QZEdgeRect{10, 0, 20, 20});
    // The picture is opaque at (7, 10), so just the clip, which starts at column 10, can refuse
    // this hit.
    EXPECT_FALSE(image->HitTest(slid.left() + 7, slid.top() + 10));
    EXPECT_TRUE(image->HitTest(slid.left() + 12, slid.top() + 10));
}

TEST_F(QZImageTest, TheSlideOffsetAndTheClipRectangleCutThePicture) {
    QZImage* image = AddFile(Filled(20, 10, qRgb(255, 0, 0)), {0, 0});
    image->SetContentOffset(10, 0);
    QImage drawn = Draw();
    EXPECT_EQ(PixelAt(drawn, 5, 5), 0u);
    // Slid by 10, the picture would cover columns 10 to 29, but the frame ends at 20.
    EXPECT_EQ(PixelAt(drawn, 15, 5), qRgb(255, 0, 0));
    EXPECT_EQ(PixelAt(drawn, 25, 5), 0u);  // slid out of its frame: clipped
    image->SetContentOffset(0, 0);
    // The four numbers are edges, not a position and a size. Right and bottom are exclusive:
    // column 7 and row 5 are the last ones painted, column 8 and row 6 stay empty.
    image->SetClipRect(QZEdgeRect{2, 2, 8, 6});
    drawn = Draw();
    EXPECT_EQ(PixelAt(drawn, 1, 3), 0u);
    EXPECT_EQ(PixelAt(drawn, 2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(PixelAt(drawn, 7, 5), qRgb(255, 0, 0));
    EXPECT_EQ(PixelAt(drawn, 8, 5), 0u);
    EXPECT_EQ(PixelAt(drawn, 5, 6), 0u);
}

// Edges near the limits of int must not wrap when they are combined: adding the image's position
// of 30 to kMax, or taking the width from -kMax to kMax, does not fit into an int.
TEST_F(QZImageTest, ClipRectanglesOfExtremeNumbersCutWithoutOverflow) {
    constexpr int kMax = std::numeric_limits<int>::max();
    QZImage* image = AddFile(Filled(20, 10, qRgb(255, 0, 0)), {30, 40});
    image->SetTracking(QZView::kTrackPixels);
    struct Case {
        QZEdgeRect clip;
        bool shown;
    } const cases[] = {
        {{0, 0, kMax, kMax}, true},                            // reaches far beyond the frame: cuts nothing
        {{-kMax, -kMax, kMax, kMax}, true},                    // from far before it as well
        {{kMax - 5, 0, kMax, 10}, false},                      // starts far beyond the frame
        {{0, 0, std::numeric_limits<int>::min(), 10}, false},  // ends before it starts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.clip.left << ", " << c.clip.top << ", " << c.clip.right << ", " << c.clip.bottom);
        image->SetClipRect(c.clip);
        // The point lies 5 pixels inside the image both ways. Drawing and hit testing have to
        // agree on whether the clip leaves it.
        EXPECT_EQ(PixelAt(Draw(), 35, 45), c.shown ? qRgb(255, 0, 0) : 0u);
        EXPECT_EQ(image->HitTest(35, 45), c.shown);
    }
}

TEST_F(QZImageTest, SlideEasesToItsTargetRenderingEveryStep) {
    QZImage* image = AddFile(Filled(20, 10, qRgb(255, 0, 0)), {0, 0});
    // Renders once beforehand, so that the first showing of the image is not counted as part of
    // the slide.
    window.Render();
    QZLayeredSurface* surface = window.GetSurface();
    const int presents = surface->PresentCount();
    const ZebTick start = clock.NowMs();
    // The amount is a percentage of the image's size: half of 20 to the left gives -10, half of 10
    // downwards gives 5. The call returns when the slide is over, having moved the manual clock
    // itself.
    image->Slide(QZImage::kSlideLeft | QZImage::kSlideDown, 50, 3);
    EXPECT_EQ(image->GetContentOffset(), QPoint(-10, 5));
    EXPECT_GE(clock.NowMs() - start, 300u);
    EXPECT_GT(surface->PresentCount() - presents, 5);
    // Right wins over left, down over up; an axis without a direction goes back to 0.
    image->Slide(QZImage::kSlideLeft | QZImage::kSlideRight | QZImage::kSlideUp | QZImage::kSlideDown, 50, 0);
    EXPECT_EQ(image->GetContentOffset(), QPoint(0, 10));
    image->Slide(QZImage::kSlideRight, 100, 1);
    EXPECT_EQ(image->GetContentOffset(), QPoint(20, 0));
    // Without any direction nothing moves, whereas a slide along one axis resets the other one.
    image->Slide(0, 50, 1);
    EXPECT_EQ(image->GetContentOffset(), QPoint(20, 0));
    image->Slide(QZImage::kSlideReset, 0, 0);
    EXPECT_EQ(image->GetContentOffset(), QPoint(0, 0));
    // An image nobody sees jumps, without a render or a pause.
    image->SetVisible(false);
    // Brings the surface up to date after the hiding, so that a present owed to that is not blamed
    // on the slide.
    window.Render();
    const int hidden = surface->PresentCount();
    const ZebTick before = clock.NowMs();
    image->Slide(QZImage::kSlideUp, 50, 5);
    EXPECT_EQ(image->GetContentOffset(), QPoint(0, -5));
    EXPECT_EQ(surface->PresentCount(), hidden);
    EXPECT_EQ(clock.NowMs(), before);
}

class QZImageGifTest : public QZImageTest {
protected:
    // Makes three plain frames, red, green and blue, with palette indices 0 to 2. delays needs at
    // least three entries, as it is indexed without a check; 10 hundredths are the 100 ms that
    // Play steps by.
    QZImage* AddGif(int loopCount, std::vector<int> delays = {10, 10, 10}) {
        std::vector<imagetest::GifFrame> frames;
        for (int i = 0; i < 3; ++i) frames.push_back(imagetest::SolidFrame(4, 4, i, delays[i]));
        const QByteArray gif =
            imagetest::GifBytes(4, 4, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}, frames, loopCount);
        QZImage* image = Add({0, 0});
        image->SetSrc(QZString(WriteTempFile("anim.gif", gif).c_str()));
        // Loads the file now, so that the frame count is known and the animation already runs when
        // the caller gets the image.
        image->GetIntrinsicSize();
        return image;
    }
    // Steps the window's scheduler as its timer would, one frame delay at a time.
    std::vector<int> Play(QZImage* image, int steps) {
        // The list begins with the frame shown before the first step, so n steps give n + 1
        // entries, or fewer if the scheduler stops early.
        std::vector<int> shown{image->GetCurrentFrame()};
        for (int i = 0; i < steps && window.GetAnimator().IsRunning(); ++i) {
            // The clock has to move before the tick, so that a frame's 100 ms have passed when the
            // scheduler looks at the time.
            clock.Advance(100);
            window.GetAnimator().OnTimer();
            shown.push_back(image->GetCurrentFrame());
        }
        return shown;
    }
};

TEST_F(QZImageGifTest, TwoLoopsOfThreeFramesShowEachFrameTwiceAndStopOnTheLast) {
    QZImage* image = AddGif(2);
    ASSERT_EQ(image->GetFrameCount(), 3);
    EXPECT_EQ(image->GetLoopCount(), 2);
    EXPECT_TRUE(image->IsAnimating());
    // The seventh entry is the turn on which the animation finds its two loops used up: it stops
    // and stays on frame 2. Play then ends long before its 20 steps.
    EXPECT_EQ(Play(image, 20), (std::vector<int>{0, 1, 2, 0, 1, 2, 2}));
    EXPECT_FALSE(window.GetAnimator().IsRunning());
    EXPECT_FALSE(image->IsAnimating());
    EXPECT_EQ(PixelAt(Draw(), 2, 2), qRgb(0, 0, 255));
    // Put into a window again, the played-out animation ends at its next turn instead of looping.
    const QZRef<QZView> hold(image);
    window.RemoveView(image);
    window.AddView(image);
    EXPECT_TRUE(image->IsAnimating());
    EXPECT_EQ(Play(image, 20), (std::vector<int>{2, 2}));
    EXPECT_FALSE(image->IsAnimating());
}

TEST_F(QZImageGifTest, FrameDelaysAreTheStoredHundredthsAndEndlessLoopsGoOn) {
    // Three cases that must stay apart when read back: a stored delay, a frame without a delay
    // block, and a stored zero.
    QZImage* image = AddGif(0, {5, -1, 0});
    EXPECT_EQ(image->GetFrameDelays(), (std::vector<int>{5, -1, 0}));
    EXPECT_EQ(image->GetLoopCount(), 0);
    const std::vector<int> shown = Play(image, 12);
    // The starting frame and 12 steps; a smaller number would mean that the scheduler had stopped.
    EXPECT_EQ(shown.size(), 13u);
    EXPECT_TRUE(window.GetAnimator().IsRunning());
    // The frame without a delay is shown 100 ms (the animator's period follows the current frame).
    while (image->GetCurrentFrame() != 1) Play(image, 1);
    EXPECT_EQ(window.GetAnimator().GetCurrentInterval(), 100);
}

TEST_F(QZImageGifTest, TheAnimationStopsWhenTheViewLeavesItsWindowAndGoesOnInANewOne) {
    QZImage* image = AddGif(0);
    Play(image, 1);
    EXPECT_EQ(image->GetCurrentFrame(), 1);
    const QZRef<QZView> hold(image);
    window.RemoveView(image);
    EXPECT_FALSE(image->IsAnimating());
    // Stopping the animation does not take it off the scheduler's list; the next tick does, and it
    // must not move the frame on.
    window.GetAnimator().OnTimer();
    EXPECT_TRUE(window.GetAnimator().GetAnimations().empty());
    EXPECT_EQ(image->GetCurrentFrame(), 1);
    window.AddView(image);
    EXPECT_TRUE(image->IsAnimating());
    // Goes on from frame 1, where it stopped, instead of starting over.
    Play(image, 1);
    EXPECT_EQ(image->GetCurrentFrame(), 2);
    // A view released while the scheduler still holds its stopped animation: the tick must not reach it.
    image->SetSrc(QZString("elsewhere.gif"));
    window.RemoveView(image);
    images.clear();
    window.GetAnimator().OnTimer();
    EXPECT_FALSE(window.GetAnimator().IsRunning());
}

// A fetcher in place of the network: records the call and writes a chosen answer into the file.
class FakeFetcher final : public ZebUrlFetcher {
public:
    // Takes the place of the current fetcher for its own lifetime and then puts that one back, so
    // a test just has to keep it in scope.
    FakeFetcher() : m_previous(ZebSetUrlFetcher(this)) {}
    ~FakeFetcher() override { ZebSetUrlFetcher(m_previous); }
    int FetchToFile(const QZString& url, const QZString& path, int timeoutSeconds) override {
        urls.push_back(url.ToStdString());
        paths.push_back(path.ToStdString());
        timeout = timeoutSeconds;
        struct stat info {};
        // Looked at before the write below, which would create a missing file: the caller has to
        // have made it already, readable and writable by its owner alone.
        existedPrivately = ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600;
        // Writes the body whatever the status is, so a failed fetch leaves a filled file behind
        // that has to be removed too.
        std::ofstream(path.ToStdString(), std::ios::binary | std::ios::trunc)
            .write(body.constData(), body.size());
        return status;
    }
    std::vector<std::string> urls;
    std::vector<std::string> paths;
    int timeout = 0;
    bool existedPrivately = false;
    int status = 200;
    QByteArray body;

private:
    ZebUrlFetcher* m_previous;
};

TEST_F(QZImageTest, ARemoteSourceIsFetchedInWebFormIntoATemporaryFileThatGoesAway) {
    FakeFetcher fetcher;
    fetcher.body = PngBytes(Filled(12, 7, qRgb(1, 2, 3)));
    QZImage* image = Add();
    // Backslashes become slashes and the slash at the end is dropped before the fetcher sees the
    // address.
    image->SetSrc(QZString("http:\\\\example.test\\pics\\a.png/"));
    EXPECT_EQ(image->GetIntrinsicSize(), QSize(12, 7));
    ASSERT_EQ(fetcher.urls, std::vector<std::string>{"http://example.test/pics/a.png"});
    EXPECT_EQ(fetcher.timeout, 20);
    EXPECT_TRUE(fetcher.existedPrivately);
    // The recorded path is the way to find the file's name, since the file itself is gone once the
    // picture is loaded.
    const std::filesystem::path temporary(fetcher.paths[0]);
    EXPECT_EQ(temporary.parent_path(), std::filesystem::path(tempFolder));
    EXPECT_EQ(temporary.filename().string().rfind("ZebTmp", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(temporary));

    // Any answer but 200 shows the missing picture, and the file goes too.
    fetcher.status = 500;
    QZImage* failed = Add();
    failed->SetSrc(QZString("https://example.test/b.png"));
    EXPECT_EQ(failed->GetIntrinsicSize(), QSize(0, 0));
    EXPECT_EQ(failed->GetBitmapSize(), QSize(54, 51));
    // The log holds this one line, so the successful fetch before it logged no error.
    EXPECT_EQ(log.errors,
              std::vector<std::string>{"QZImage: Can't load image \"https://example.test/b.png\""});
    EXPECT_TRUE(imagetest::FilesStartingWith(tempFolder, "ZebTmp").empty());

    // The schemes are told by their exact spelling: anything else is a file name.
    QZImage* local = Add();
    local->SetSrc(QZString("HTTP://example.test/c.png"));
    local->GetIntrinsicSize();
    // The two fetches from above: this source did not reach the fetcher.
    EXPECT_EQ(fetcher.urls.size(), 2u);
}

TEST_F(QZImageTest, ARemote404ShowsTheMissingPictureAndLeavesNoTemporaryFile) {
    imagetest::LoopbackHttpServer server({{"/ok.png", {200, PngBytes(Filled(9, 4, qRgb(7, 7, 7)))}}});
    if (!server.IsListening()) GTEST_SKIP() << "no loopback interface to listen on";
    QZImage* missing = Add();
    const std::string url = server.Url("/absent.png");
    missing->SetSrc(QZString(url.c_str()));
    EXPECT_EQ(missing->GetIntrinsicSize(), QSize(0, 0));
    EXPECT_EQ(missing->GetBitmapSize(), QSize(54, 51));
    EXPECT_EQ(log.errors, std::vector<std::string>{"QZImage: Can't load image \"" + url + "\""});
    // Asking for both sizes led to a single request, so a failed fetch is not tried again.
    EXPECT_EQ(server.RequestCount(), 1);
    EXPECT_TRUE(imagetest::FilesStartingWith(tempFolder, "ZebTmp").empty());

    QZImage* found = Add();
    found->SetSrc(QZString(server.Url("/ok.png").c_str()));
    EXPECT_EQ(found->GetIntrinsicSize(), QSize(9, 4));
    EXPECT_TRUE(imagetest::FilesStartingWith(tempFolder, "ZebTmp").empty());
}

TEST_F(QZImageTest, TheCurlFetcherWritesOnlyTheBodyOfA200AndOnlyForWebAndFtpAddresses) {
    imagetest::LoopbackHttpServer server(
        {{"/ok", {200, QByteArray("hello")}}, {"/gone", {410, QByteArray("nope")}}});
    if (!server.IsListening()) GTEST_SKIP() << "no loopback interface to listen on";
    // The old content shows whether a fetch replaces what the file held or adds to it.
    const std::string file = WriteTempFile("body", QByteArray("old content"));
    const auto read = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ZebCurlUrlFetcher curl;
    EXPECT_EQ(curl.FetchToFile(QZString(server.Url("/ok").c_str()), QZString(file.c_str()), 5), 200);
    EXPECT_EQ(read(), "hello");
    // The status is returned as it came, but the body "nope" is not kept, and the file is left
    // empty, without the earlier "hello".
    EXPECT_EQ(curl.FetchToFile(QZString(server.Url("/gone").c_str()), QZString(file.c_str()), 5), 410);
    EXPECT_EQ(read(), "");
    // A scheme that is not allowed gives 0, which no HTTP answer has as its status. The file
    // exists, so a fetcher that accepted the scheme could have read it.
    EXPECT_EQ(curl.FetchToFile(QZString(("file://" + file).c_str()), QZString(file.c_str()), 5), 0);
    // The file must be there already: none is made.
    EXPECT_EQ(curl.FetchToFile(QZString(server.Url("/ok").c_str()), QZString((file + ".new").c_str()), 5), 0);
    EXPECT_FALSE(std::filesystem::exists(file + ".new"));
}

}  // namespace
