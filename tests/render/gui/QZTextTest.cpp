// The text view: fonts from names, measuring against the font's own metrics, layout in a window,
// drawing (ink only inside the text's rectangle, opacity, shadow, background, truncation), the
// marquee on a manual clock, hit testing, slides, and texts in other scripts or of great length.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <string>

#include "platform/ZebClockManual.h"
#include "render/QZContainerView.h"
#include "render/QZText.h"
#include "render/QZWindow.h"
#include "tests/render/gui/ViewTestSupport.h"

namespace {

using viewtest::Make;

// The font a text of that family, size and style measures with: unhinted, without pair kerning.
QFont ExpectedFont(const char* family, int size, bool bold = false, bool italic = false) {
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

// The smallest rectangle holding every pixel with alpha above 0 (empty when there is none).
QRect InkBounds(const QImage& image) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ink |= QRect(x, y, 1, 1);
    return ink;
}

int MaxAlpha(const QImage& image, QRgb (*filter)(QRgb) = nullptr) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = image.pixel(x, y);
            if (filter != nullptr) p = filter(p);
            most = std::max(most, qAlpha(p));
        }
    return most;
}

class QZTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFontDatabase::hasFamily("Liberation Sans") || !QFontDatabase::hasFamily("Liberation Mono"))
            GTEST_SKIP() << "the Liberation fonts are not installed (scripts/install-deps.sh installs them)";
        ASSERT_TRUE(window.Create());
        window.SetFrame(QRect(0, 0, 200, 100));
    }
    QZText* AddText(const char* data, int x = 10, int y = 30) {
        texts.push_back(Make<QZText>(nullptr, nullptr));
        auto* text = static_cast<QZText*>(texts.back().Get());
        text->SetFont(QZString("Liberation Sans"));
        text->SetData(QZString(data));
        text->SetPosition(QPoint(x, y));
        window.AddView(text);
        return text;
    }
    // Lays out and draws the window's views into an image of the window's size.
    QImage Draw() {
        window.GetRootView()->UpdateLayoutTree();
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        window.GetRootView()->DrawTree(painter);
        return image;
    }
    void Tick(int ms) {
        clock.Advance(ms);
        window.GetAnimator().OnTimer();
    }

    ZebClockManual clock;
    ZebScopedClock scopedClock{clock};
    viewtest::FakeRuntime runtime;
    QZWindow window;
    std::vector<QZRef<QZView>> texts;
};

TEST_F(QZTextTest, FontNameCarriesTheStyleAndTheListResolvesToTheFamilyUsed) {
    QZText* text = AddText("Hello");
    text->SetFont(QZString("Liberation Mono Bold Italic"));
    EXPECT_EQ(text->GetFont().ToStdString(), "Liberation Mono");
    EXPECT_EQ(text->GetStyle(), QZText::kStyleBold | QZText::kStyleItalic);
    text->SetFont(QZString("Liberation Mono"));
    EXPECT_EQ(text->GetStyle(), QZText::kStyleBold | QZText::kStyleItalic);  // neither part: style kept
    text->SetFont(QZString("Liberation Mono Italic"));
    EXPECT_EQ(text->GetStyle(), QZText::kStyleItalic);
    text->SetStyle(QZString("BOLD"));
    EXPECT_EQ(text->GetStyle(), QZText::kStyleBold);
    text->SetStyle(QZString("Bold Italic"));
    EXPECT_EQ(text->GetStyle(), QZText::kStyleBold | QZText::kStyleItalic);

    // Once measured, the font holds the family used: the alias's own name, or the default.
    struct Case {
        const char* list;
        const char* used;
        const char* drawnWith;
    } cases[] = {
        {"arial", "Arial", "Liberation Sans"},
        {"No Such Family qz1,Liberation Mono", "Liberation Mono", "Liberation Mono"},
        {"No Such Family qz1, Liberation Mono", "Arial", "Liberation Sans"},
    };
    text->SetStyle(QZString("regular"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        text->SetFont(QZString(c.list));
        EXPECT_EQ(text->GetFont().ToStdString(), c.list);  // not measured yet
        const QFontMetricsF expected(ExpectedFont(c.drawnWith, 12));
        EXPECT_FLOAT_EQ(text->GetMeasuredWidth(), expected.horizontalAdvance("Hello"));
        EXPECT_EQ(text->GetFont().ToStdString(), c.used);
    }
}

TEST_F(QZTextTest, MeasuresWithTheFontsTypographicMetrics) {
    QZText* text = AddText("Hello, World ");  // the trailing blank is not measured
    text->SetSize(17);
    text->SetFont(QZString("Liberation Sans Bold"));
    const QFontMetricsF expected(ExpectedFont("Liberation Sans", 17, true));
    EXPECT_FLOAT_EQ(text->GetMeasuredWidth(), expected.horizontalAdvance("Hello, World"));
    EXPECT_FLOAT_EQ(text->GetMeasuredHeight(), expected.lineSpacing());
    EXPECT_FLOAT_EQ(text->GetAscent(), expected.ascent());
    EXPECT_EQ(text->GetGap(), static_cast<int>(expected.horizontalAdvance("     ")));
    EXPECT_EQ(text->GetIntrinsicSize(),
              QSize(static_cast<int>(std::ceil(expected.horizontalAdvance("Hello, World"))),
                    static_cast<int>(std::ceil(expected.lineSpacing()))));

    // A line break is a blank, in the text and in its measure.
    text->SetData(QZString("a\nb"));
    EXPECT_EQ(text->GetData().ToStdString(), "a b");
    EXPECT_FLOAT_EQ(text->GetMeasuredWidth(), expected.horizontalAdvance("a b"));

    // Texts that only sort alike are different texts: a full-width A replaces the A.
    text->SetData(QZString("A"));
    text->SetData(QZString("\xEF\xBC\xA1"));
    EXPECT_EQ(text->GetData().ToStdString(), "\xEF\xBC\xA1");

    // No font at size 0: nothing to measure or draw.
    text->SetSize(0);
    EXPECT_EQ(text->GetIntrinsicSize(), QSize(0, 0));
    EXPECT_FALSE(InkBounds(Draw()).isValid());
}

TEST_F(QZTextTest, LaysOutByBaselineInTheWindow) {
    QZText* text = AddText("Hello", -1, 20);
    text->SetHAlign(QZView::kAlignEnd);
    const float width = text->GetMeasuredWidth();
    const float ascent = text->GetAscent();
    const QRect rect = text->GetTextRect();
    EXPECT_FLOAT_EQ(text->GetTextOrigin().x(), 200 - std::ceil(width));
    EXPECT_FLOAT_EQ(text->GetTextOrigin().y(), 20 - ascent);
    EXPECT_EQ(rect, QRect(200 - (static_cast<int>(std::ceil(width)) + 2), 20 - static_cast<int>(ascent),
                          static_cast<int>(std::ceil(width)) + 2,
                          static_cast<int>(std::ceil(text->GetMeasuredHeight()))));
    EXPECT_EQ(text->GetFrame(), rect);
    // The window's content reaches the text's right edge.
    EXPECT_EQ(window.GetContentSize().width(), 200);
}

TEST_F(QZTextTest, DrawsInkOnlyInsideItsRectangleWithTheOpacityAsAlpha) {
    QZText* text = AddText("HIM", 20, 60);
    text->SetSize(40);
    text->SetFont(QZString("Liberation Sans Bold"));
    text->SetColor(QZColor{255, 0, 0, 255});
    text->SetOpacity(200);
    const QImage image = Draw();
    const QRect ink = InkBounds(image);
    ASSERT_TRUE(ink.isValid());
    EXPECT_TRUE(text->GetTextRect().contains(ink)) << "ink outside the text's rectangle";
    // Thick stems are fully covered: their alpha is the view's opacity, whatever the colour's alpha.
    EXPECT_EQ(MaxAlpha(image), 200);

    // The shadow: drawn first, offset, with the opacity scaled by its own.
    text->SetShadow(QZTextShadow{true, 4, 3, QZColor{255, 255, 0, 0}, 128});
    const QImage shadowed = Draw();
    EXPECT_EQ(MaxAlpha(shadowed, [](QRgb p) { return qBlue(p) == 0 ? p : 0u; }), 200 * 128 / 255);
    EXPECT_TRUE(text->GetTextRect().contains(InkBounds(shadowed)));
}

TEST_F(QZTextTest, BackgroundFillsTheRectangleOnlyWhenItShows) {
    QZText* text = AddText("Hi");
    Draw();
    const int requests = window.GetRenderRequestCount();
    text->SetBgColor(QZColor{0, 10, 20, 30});  // alpha 0 to alpha 0: nothing to redraw
    EXPECT_FALSE(text->NeedsDisplay());
    EXPECT_EQ(window.GetRenderRequestCount(), requests);
    text->SetColor(QZColor{255, 0, 0, 0});
    text->SetOpacity(0);  // only the background could show now
    EXPECT_FALSE(InkBounds(Draw()).isValid());

    text->SetOpacity(255);
    text->SetBgColor(QZColor{128, 0, 0, 255});
    EXPECT_TRUE(text->NeedsDisplay());
    const QImage image = Draw();
    const QRect rect = text->GetTextRect();
    EXPECT_EQ(InkBounds(image), rect);
    EXPECT_EQ(viewtest::PixelAt(image, rect.left(), rect.top()), qPremultiply(qRgba(0, 0, 255, 128)));
    EXPECT_EQ(viewtest::PixelAt(image, rect.right(), rect.bottom()), qPremultiply(qRgba(0, 0, 255, 128)));
}

TEST_F(QZTextTest, TruncatesWithAnEllipsisOnlyWithAnExplicitWidth) {
    const char* kLong = "A rather long text that cannot fit";
    QZText* text = AddText(kLong);
    const QImage whole = Draw();
    text->SetTruncation(QZText::kTruncateEnd);
    EXPECT_EQ(Draw(), whole) << "truncation without a width must draw the whole text";

    text->SetWidth(80);
    const QImage truncated = Draw();
    text->SetTruncation(QZText::kTruncateNone);
    const QImage clipped = Draw();
    EXPECT_NE(truncated, clipped) << "the truncated text ends with an ellipsis, not a cut";
    for (const QImage& image : {truncated, clipped})
        EXPECT_TRUE(text->GetTextRect().contains(InkBounds(image)));
    EXPECT_EQ(text->GetTextRect().width(), 82);
}

TEST_F(QZTextTest, MarqueeMovesAPixelEvery40MsAfterAPauseAndComesBack) {
    QZText* text = AddText("Scrolling text");
    text->SetWidth(40);
    Draw();
    text->SetScrolling(QZText::kScrollLeft);
    ASSERT_NE(text->GetScrollAnimation(), nullptr);
    const int rectWidth = text->GetTextRect().width();
    const float width = text->GetMeasuredWidth();

    Tick(2999);
    EXPECT_EQ(text->GetScrollOffset(), QPoint(0, 0));
    Tick(1);
    EXPECT_EQ(text->GetScrollOffset(), QPoint(-1, 0));
    Tick(40);
    EXPECT_EQ(text->GetScrollOffset(), QPoint(-2, 0));
    window.Render();  // renders lay the text out again without restarting it
    EXPECT_EQ(text->GetScrollOffset(), QPoint(-2, 0));
    // The offset passes -width at step floor(width) + 1; that step brings the text in from the right.
    const int last = static_cast<int>(std::floor(width));
    for (int step = 3; step <= last; ++step) Tick(40);
    EXPECT_EQ(text->GetScrollOffset().x(), -last);
    EXPECT_EQ(text->GetScrollAnimation()->Interval(), 40);
    Tick(40);
    EXPECT_EQ(text->GetScrollOffset().x(), rectWidth) << "re-enters at the right edge";

    // A change of what the layout depends on starts it again from its place.
    text->SetData(QZString("Another scrolling text"));
    Draw();
    EXPECT_EQ(text->GetScrollOffset(), QPoint(0, 0));
}

TEST_F(QZTextTest, AutoScrollingOnlyForTextsWiderThanTheirRectangle) {
    QZText* fits = AddText("Short");
    fits->SetScrolling(QZText::kScrollAutoLeft);
    Draw();
    EXPECT_EQ(fits->GetScrollAnimation(), nullptr);
    EXPECT_FALSE(window.GetAnimator().IsRunning());

    QZText* wide = AddText("A text wider than forty", 10, 70);
    wide->SetWidth(40);
    wide->SetScrolling(QZText::kScrollAutoRight);
    Draw();
    ASSERT_NE(wide->GetScrollAnimation(), nullptr);
    Tick(3000);
    EXPECT_EQ(wide->GetScrollOffset(), QPoint(1, 0));
    const float round = wide->GetMeasuredWidth() + static_cast<float>(wide->GetGap());
    while (static_cast<float>(wide->GetScrollOffset().x()) <= round - 1) Tick(40);
    EXPECT_EQ(wide->GetScrollAnimation()->Interval(), 40);
    Tick(40);  // past the width and the gap: back to the start, then the pause again
    EXPECT_EQ(wide->GetScrollOffset(), QPoint(0, 0));
    EXPECT_EQ(wide->GetScrollAnimation()->Interval(), 3000);

    // Turning it off stops the animation and puts the text back.
    const ZebTextScrollAnimation* animation = wide->GetScrollAnimation();
    wide->SetScrolling(QZText::kScrollOff);
    EXPECT_EQ(wide->GetScrollAnimation(), nullptr);
    ASSERT_EQ(window.GetAnimator().GetAnimations().size(), 1u);
    EXPECT_FALSE(window.GetAnimator().GetAnimations().front()->IsActive());
    EXPECT_EQ(window.GetAnimator().GetAnimations().front(), animation);
}

TEST_F(QZTextTest, MarqueeFollowsTheViewFromWindowToWindow) {
    QZText* text = AddText("Scrolling text");
    text->SetScrolling(QZText::kScrollRight);
    Draw();
    ASSERT_NE(text->GetScrollAnimation(), nullptr);
    const QZRef<QZView> hold(text);
    window.RemoveView(text);
    EXPECT_EQ(text->GetScrollAnimation(), nullptr);

    QZWindow other;
    ASSERT_TRUE(other.Create());
    other.AddView(text);
    ASSERT_NE(text->GetScrollAnimation(), nullptr);
    EXPECT_EQ(other.GetAnimator().GetAnimations().size(), 1u);
    other.RemoveView(text);
}

TEST_F(QZTextTest, HitInItsRectangleWhileVisible) {
    QZText* text = AddText("Hello", 10, 30);
    const QRect rect = text->GetTextRect();
    EXPECT_TRUE(text->HitTest(rect.left(), rect.top()));
    EXPECT_TRUE(text->HitTest(rect.right(), rect.bottom()));
    EXPECT_FALSE(text->HitTest(rect.left() + rect.width(), rect.top()));
    EXPECT_FALSE(text->HitTest(rect.left(), rect.top() + rect.height()));
    // Slid right by 10: only where the rectangle overlaps its moved self.
    text->SetContentOffset(10, 0);
    EXPECT_FALSE(text->HitTest(rect.left() + 9, rect.top()));
    EXPECT_TRUE(text->HitTest(rect.left() + 10, rect.top()));
    text->SetContentOffset(0, 0);
    text->SetOpacity(0);
    EXPECT_FALSE(text->HitTest(rect.left(), rect.top()));
    text->SetOpacity(255);
    text->SetVisible(false);
    EXPECT_FALSE(text->HitTest(rect.left(), rect.top()));

    // Only presses and releases make a text take the mouse.
    auto moves = viewtest::MakeElement("moves", {"onMouseMove"});
    auto presses = viewtest::MakeElement("presses", {"onMouseUp"});
    EXPECT_FALSE(Make<QZText>(moves.get(), nullptr)->WantsMouseEvents());
    EXPECT_TRUE(Make<QZText>(presses.get(), nullptr)->WantsMouseEvents());
}

TEST_F(QZTextTest, SlidesByAShareOfItsRectangleAndResets) {
    QZText* text = AddText("Sliding", 10, 30);
    window.ShowWindow(true);
    const QRect rect = text->GetTextRect();
    text->Slide(QZText::kSlideLeft | QZText::kSlideRight | QZText::kSlideUp, 50, 3);
    // Right wins over left; 300 ms of the manual clock have passed.
    EXPECT_EQ(text->GetContentOffset(),
              QPoint(static_cast<int>(0.5f * rect.width()), -static_cast<int>(0.5f * rect.height())));
    EXPECT_GE(clock.TotalSlept(), 300);
    // An axis without a direction slides back to 0.
    const int y = text->GetContentOffset().y();
    text->Slide(QZText::kSlideDown, 100, 0);
    EXPECT_EQ(text->GetContentOffset(), QPoint(0, y + rect.height()));
    EXPECT_FALSE(window.IsDirty());  // every step rendered the window

    text->Slide(QZText::kSlideReset | QZText::kSlideLeft, 50, 10);
    EXPECT_EQ(text->GetContentOffset(), QPoint(0, 0));
    EXPECT_FALSE(window.IsDirty());
}

TEST_F(QZTextTest, TextsInOtherScriptsDrawWithTheirGlyphs) {
    struct Case {
        const char* name;
        const char* text;
        QFontDatabase::WritingSystem system;
    } cases[] = {
        {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", QFontDatabase::Hebrew},
        {"Arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", QFontDatabase::Arabic},
        {"mixed directions", "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 123", QFontDatabase::Hebrew},
        {"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", QFontDatabase::SimplifiedChinese},
        {"emoji", "\xF0\x9F\x98\x80 ok", QFontDatabase::Any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZText* text = AddText(c.text);
        const QImage image = Draw();
        EXPECT_TRUE(text->GetTextRect().contains(InkBounds(image)));
        EXPECT_GT(text->GetMeasuredWidth(), 0.0f);
        // Where a font for the script is installed, no character shows as a missing-glyph box.
        if (c.system != QFontDatabase::Any && !QFontDatabase::families(c.system).isEmpty()) {
            ASSERT_FALSE(text->GetGlyphRuns().empty());
            for (const QGlyphRun& run : text->GetGlyphRuns())
                for (quint32 glyph : run.glyphIndexes())
                    EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
        }
        window.RemoveView(text);
    }
}

TEST_F(QZTextTest, LongTextsAndControlCharactersLayOutAndDraw) {
    std::string huge;
    for (int i = 0; i < 100000; ++i) huge += static_cast<char>('a' + i % 26);
    QZText* text = AddText(huge.c_str());
    EXPECT_GT(text->GetMeasuredWidth(), 100000.0f);
    EXPECT_TRUE(InkBounds(Draw()).isValid());
    window.RemoveView(text);

    std::string controls = "a";
    for (char c = 1; c < 32; ++c) controls += c;
    controls +=
        "\x7F"
        "b\r\t\xC2\x9C"
        "c";
    QZText* odd = AddText(controls.c_str());
    const QImage image = Draw();
    EXPECT_TRUE(odd->GetTextRect().contains(InkBounds(image)));
    odd->SetWidth(10);
    odd->SetTruncation(QZText::kTruncateEnd);
    EXPECT_TRUE(odd->GetTextRect().contains(InkBounds(Draw())));
}

}  // namespace
