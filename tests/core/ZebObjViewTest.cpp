/*
 * Checks elements whose properties live in a view. Constructing an element asks the installed
 * factory for its view, so each FakeFactory is created before the element, and the fake's public
 * fields then show what the setters passed on. Getters read the view back and translate its codes
 * into the element's codes and words. Without a factory the common properties fall back to the
 * element's own fields. Attaching, detaching and focusing are recorded in the factory's log under
 * the view's tooltip.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ZebObjImage.h"
#include "core/ZebObjText.h"
#include "core/ZebObjTextArea.h"
#include "core/ZebObjWindow.h"
#include "tests/core/ElementFakes.h"
#include "tests/core/ElementTestSupport.h"

namespace {

using element_fakes::FakeFactory;
using Strings = std::vector<std::string>;

TEST(ZebObjViewTest, AlignmentCodesConvertBothWays) {
    // element code -> view code -> element code read back
    const int cases[][3] = {{1, 0, 1}, {2, 2, 2}, {3, 1, 3}, {0, 0, 1}, {7, 0, 1}, {-1, 0, 1}};
    // Each code goes through both axes. Centre is 3 in the element but 1 in the view, while 2 is
    // the same in both. Codes outside 1 to 3, such as 7 or -1, are stored as 0 and so read back as
    // 1.
    for (const auto& c : cases) {
        FakeFactory factory;
        ZebObjImage image;
        image.SetHAlign(c[0]);
        image.SetVAlign(c[0]);
        EXPECT_EQ(factory.image->hAlign, c[1]) << c[0];
        EXPECT_EQ(factory.image->vAlign, c[1]) << c[0];
        EXPECT_EQ(image.GetHAlign(), c[2]) << c[0];
        EXPECT_EQ(image.GetVAlign(), c[2]) << c[0];
    }
    // A view value outside 1 and 2 reads back as left.
    for (int viewValue : {0, 3, -5}) EXPECT_EQ(ZebObjView::FromViewAlign(viewValue), 1) << viewValue;
}

TEST(ZebObjViewTest, CommonPropertiesLiveInTheView) {
    FakeFactory factory;
    ZebObjText text;
    ASSERT_EQ(factory.owners, std::vector<ZebObject*>{&text});
    EXPECT_EQ(text.GetKind(), ZebObject::kKindText);
    EXPECT_EQ(text.GetView(), static_cast<ZebElementView*>(factory.text));

    text.SetHOffset(10);
    text.SetVOffset(20);
    text.SetWidth(30);
    text.SetHeight(40);
    text.SetOpacity(128);
    text.SetZOrder(7);
    text.SetTooltip(QZString("tip"));
    text.SetTrackingByName(QZString("rectangle"));
    EXPECT_EQ(factory.text->x, 10);
    EXPECT_EQ(factory.text->y, 20);
    EXPECT_EQ(factory.text->width, 30);
    EXPECT_EQ(factory.text->height, 40);
    EXPECT_EQ(factory.text->opacity, 128);
    EXPECT_EQ(factory.text->zOrder, 7);
    EXPECT_EQ(factory.text->tooltip.ToStdString(), "tip");
    EXPECT_EQ(factory.text->tracking, 1);

    // What the view holds is what the element reports, whoever changed it.
    factory.text->x = 11;
    factory.text->opacity = 3;
    EXPECT_EQ(text.GetHOffset(), 11);
    EXPECT_EQ(text.GetOpacity(), 3);
}

TEST(ZebObjViewTest, HidingTheElementHidesOnlyItsView) {
    FakeFactory factory;
    ZebObjImage image;
    EXPECT_FALSE(image.SetVisible(false));
    EXPECT_FALSE(factory.image->visible);
    EXPECT_FALSE(image.GetViewVisible());
    // The view's visibility and the element's own flag are separate: hiding went to the view, and
    // GetVisible still answers true.
    EXPECT_TRUE(image.GetVisible());
    image.SetVisible(true);
    EXPECT_TRUE(image.GetViewVisible());
}

TEST(ZebObjViewTest, WithoutAViewTheElementKeepsItsValues) {
    ZebObjText text;  // the neutral factory makes no view
    EXPECT_EQ(text.GetView(), nullptr);
    text.SetHOffset(5);
    text.SetHAlign(3);
    // Text has no fallback in the element, so this value is dropped and the getter gives an empty
    // text, unlike the offset and alignment above, which are kept.
    text.SetText(QZString("ignored"));
    EXPECT_EQ(text.GetHOffset(), 5);
    EXPECT_EQ(text.GetHAlign(), 3);
    EXPECT_TRUE(text.GetText().IsEmpty());
    EXPECT_EQ(text.GetFont().ToStdString(), "Futura");
    EXPECT_EQ(text.GetStyleName().ToStdString(), "none");
}

TEST(ZebObjViewTest, TheViewMovesBetweenWidgetWindowsAndLeavesWhenTheElementGoes) {
    FakeFactory factory;
    auto first = std::make_unique<ZebObjWindow>();
    auto second = std::make_unique<ZebObjWindow>();
    {
        ZebObjImage image;
        image.SetTooltip(QZString("img"));
        image.SetParentWindow(first.get());
        image.SetParentWindow(second.get());
        EXPECT_EQ(image.GetParentWindow(), second.get());
        // Setting the same window again is not skipped. The log therefore holds three pairs: the
        // first attach, a detach and attach for each of the two later calls, and the detach when
        // the image is destroyed.
        image.SetParentWindow(second.get());
    }
    EXPECT_EQ(factory.log,
              (Strings{"attach img", "detach img", "attach img", "detach img", "attach img", "detach img"}));
}

TEST(ZebObjViewTest, ImageWordsAndTextsReachTheView) {
    FakeFactory factory;
    ZebObjImage image;
    element_fakes::FakeImageView& view = *factory.image;

    struct Word {
        const char* text;
        int fill;    // expected fill mode afterwards
        int origin;  // expected tile origin afterwards
    };
    const Word words[] = {{"TILE", 1, 0},   {"sideways", 1, 0}, {"Stretch", 0, 0},    {"bottomRIGHT", 0, 3},
                          {"middle", 0, 3}, {"topright", 0, 2}, {"BottomLeft", 0, 1}, {"topLeft", 0, 0}};
    // The same word goes to both setters, and a setter ignores a word it does not know, so state
    // carries from row to row and their order matters. "sideways" keeps the tile mode set by
    // "TILE", and "middle" keeps origin 3 set by "bottomRIGHT". Case does not count.
    for (const Word& w : words) {
        image.SetFillModeByName(QZString(w.text));
        image.SetTileOriginByName(QZString(w.text));
        EXPECT_EQ(view.fillMode, w.fill) << w.text;
        EXPECT_EQ(view.tileOrigin, w.origin) << w.text;
    }
    view.fillMode = 1;
    // An origin code outside the known ones reads back as the first name, topLeft.
    view.tileOrigin = 9;
    EXPECT_EQ(image.GetFillModeName().ToStdString(), "tile");
    EXPECT_EQ(image.GetTileOriginName().ToStdString(), "topLeft");

    // The text gives x, y, width and height, but the view stores edges: right is 10 + 50 = 60 and
    // bottom is 10 + 20 = 30. Reading back subtracts again.
    image.SetClipRect(QZString("10,10,50,20"));
    EXPECT_EQ(view.clip, (QZEdgeRect{10, 10, 60, 30}));
    EXPECT_EQ(image.GetClipRect().ToStdString(), "10, 10, 50, 20");
    // Any numbers read back as written, also where an edge lies beyond what an int holds.
    image.SetClipRect(QZString("2147483647, -2147483648, 10, -1"));
    // Here the right edge would be 2147483647 + 10 and the bottom edge -2147483648 - 1, both
    // outside an int. Edges cut to the int range would lose the width of 10 and the height of -1.
    EXPECT_EQ(image.GetClipRect().ToStdString(), "2147483647, -2147483648, 10, -1");
    image.SetClipRect(QZString("10,10,50,20"));
    // Text that cannot be read leaves the clip as it was, whereas the empty text below clears it,
    // which the view holds as four edges of -1.
    image.SetClipRect(QZString("junk"));
    EXPECT_EQ(view.clip, (QZEdgeRect{10, 10, 60, 30}));
    image.SetClipRect(QZString());
    EXPECT_EQ(view.clip, (QZEdgeRect{-1, -1, -1, -1}));
    EXPECT_EQ(image.GetClipRect().ToStdString(), "");

    image.SetHSLTinting(QZString("120, 50, 25"));
    EXPECT_EQ(image.GetHSLTinting().ToStdString(), "120, 50, 25");
    // Unreadable text removes the tint. The adjustment below behaves differently: it keeps its
    // last good value.
    image.SetHSLTinting(QZString("junk"));
    EXPECT_FALSE(view.tint.has_value());
    EXPECT_EQ(image.GetHSLTinting().ToStdString(), "");
    image.SetHSLAdjustment(QZString("10, 20, 30"));
    image.SetHSLAdjustment(QZString("junk"));
    EXPECT_EQ(image.GetHSLAdjustment().ToStdString(), "10, 20, 30");

    image.SetColorize(QZString("#10203040"));
    // The last two digits, the alpha, do not appear when the colour is read back.
    EXPECT_EQ(image.GetColorize().ToStdString(), "#102030");
    image.SetColorize(QZString());
    EXPECT_FALSE(view.colorize.has_value());
    EXPECT_EQ(image.GetColorize().ToStdString(), "");

    image.SetHRegistrationPoint(5);
    image.SetVRegistrationPoint(6);
    EXPECT_EQ(std::make_pair(view.regX, view.regY), std::make_pair(5, 6));
    EXPECT_EQ(image.GetSrcWidth(), 40);
    EXPECT_EQ(image.GetSrcHeight(), 20);
}

TEST(ZebObjViewTest, ANewTextDrawsInFuturaAt20) {
    FakeFactory factory;
    ZebObjText text;
    EXPECT_EQ(factory.text->font.ToStdString(), "Futura");
    EXPECT_EQ(factory.text->size, 20);
}

TEST(ZebObjViewTest, TextColoursKeepTheBackgroundAlpha) {
    FakeFactory factory;
    ZebObjText text;
    element_fakes::FakeTextView& view = *factory.text;
    text.SetBgOpacity(64);
    // The alpha digits 80 are ignored for a background: its alpha is set through SetBgOpacity
    // alone and stays 64, whichever colour follows. The text colour below does take its alpha from
    // the digits, and gets 255 when there are none.
    text.SetBgColor(QZString("#FF000080"));
    EXPECT_EQ(view.bgColor, (QZColor{64, 255, 0, 0}));
    EXPECT_EQ(text.GetBgColor().ToStdString(), "#FF0000");
    EXPECT_EQ(text.GetBgOpacity(), 64);
    text.SetColor(QZString("#00FF0080"));
    EXPECT_EQ(view.color, (QZColor{0x80, 0, 255, 0}));
    text.SetColor(QZString("#0000FF"));
    EXPECT_EQ(view.color, (QZColor{255, 0, 0, 255}));
    EXPECT_EQ(text.GetColor().ToStdString(), "#0000FF");

    // An opacity is 0 to 255, as every alpha is.
    for (const auto& [given, kept] : {std::pair{300, 255}, std::pair{-20, 0}, std::pair{255, 255}}) {
        text.SetBgOpacity(given);
        EXPECT_EQ(view.bgColor.alpha, kept) << given;
        EXPECT_EQ(text.GetBgOpacity(), kept) << given;
    }
}

TEST(ZebObjViewTest, TextScrollingStyleAndTruncationWords) {
    FakeFactory factory;
    elements_test::LogCapture log;
    ZebObjText text;
    element_fakes::FakeTextView& view = *factory.text;

    const std::pair<const char*, int> scrolling[] = {
        {"off", 0}, {"RIGHT", 1}, {"left", 2}, {"autoright", 3}, {"AUTOLEFT", 4}};
    for (const auto& [word, code] : scrolling) {
        text.SetScrollingByName(QZString(word));
        EXPECT_EQ(view.scrolling, code) << word;
    }
    // The last word given was "AUTOLEFT", so the name comes from the code's own table and not from
    // the text passed in.
    EXPECT_EQ(text.GetScrollingName().ToStdString(), "autoLeft");
    EXPECT_TRUE(log.errors.empty());
    // An unknown word turns scrolling off and logs an error, where an unknown image fill word
    // would leave the mode alone.
    text.SetScrollingByName(QZString("sideways"));
    EXPECT_EQ(view.scrolling, 0);
    EXPECT_EQ(log.errors, Strings{"'sideways' is not a valid scrolling value"});

    const std::pair<int, const char*> styles[] = {
        {0, "none"}, {1, "bold"}, {2, "italic"}, {3, "bold;italic"}};
    // Style is a set of bits, 1 for bold and 2 for italic, so 3 gives both names joined by a
    // semicolon.
    for (const auto& [flags, name] : styles) {
        view.style = flags;
        EXPECT_EQ(text.GetStyleName().ToStdString(), name);
    }
    // The style text is handed to the view as written. Turning it into flags is not the element's
    // part here.
    text.SetStyle(QZString("Bold Italic"));
    EXPECT_EQ(view.styleText, "Bold Italic");

    text.SetTruncationByName(QZString("END"));
    EXPECT_EQ(view.truncation, 1);
    EXPECT_EQ(text.GetTruncationName().ToStdString(), "end");
    // "start" is not a known word and resets truncation to none, so the "end" set before does not
    // survive.
    text.SetTruncationByName(QZString("start"));
    EXPECT_EQ(text.GetTruncationName().ToStdString(), "none");
}

TEST(ZebObjViewTest, TextAreaForwardsAndRecordsItsOwnFlags) {
    FakeFactory factory;
    ZebObjWindow window;
    ZebObjTextArea area;
    element_fakes::FakeTextAreaView& view = *factory.textArea;
    view.SetTooltip(QZString("area"));
    EXPECT_EQ(area.GetKind(), ZebObject::kKindTextArea);

    // The log below starts with the attach and has one focus entry, which shows that this early
    // call left no trace.
    area.Focus();  // not in a window yet: nothing
    area.SetParentWindow(&window);
    area.Focus();
    EXPECT_EQ(factory.log, (Strings{"attach area", "focus area"}));

    area.SetBgOpacity(10);
    // As with the text element, the alpha digits FF are ignored and the opacity of 10 set before
    // stays.
    area.SetBgColor(QZString("#123456FF"));
    EXPECT_EQ(view.bgColor, (QZColor{10, 0x12, 0x34, 0x56}));
    area.SetBgOpacity(1000);
    EXPECT_EQ(view.bgColor.alpha, 255);
    area.SetBgOpacity(-1);
    EXPECT_EQ(view.bgColor.alpha, 0);
    area.SetBgOpacity(10);
    area.SetText(QZString("hello"));
    area.SetLines(3);
    area.SetColumns(20);
    area.SetSecure(true);
    EXPECT_EQ(area.GetText().ToStdString(), "hello");
    EXPECT_EQ(std::make_pair(view.lines, view.columns), std::make_pair(3, 20));
    EXPECT_TRUE(view.secure);
    EXPECT_EQ(area.Select(2, 4), 4);
    EXPECT_EQ(view.selection, std::make_pair(2, 4));
    EXPECT_EQ(area.ReplaceSelection(QZString("x")), 1);
    EXPECT_EQ(view.replaced, "x");

    EXPECT_TRUE(area.GetSpellcheck());
    area.SetSpellcheck(false);
    EXPECT_FALSE(area.GetSpellcheck());
    // Commas and spaces both separate words. "Italic" adds no flag here, so the result is the
    // three others combined.
    area.SetStyle(QZString("bold, smallcaps fixed Italic"));
    EXPECT_EQ(area.GetStyleFlags(),
              ZebObjTextArea::kStyleBold | ZebObjTextArea::kStyleSmallCap | ZebObjTextArea::kStyleFixed);
    // A new style replaces the flags and does not add to them: the bold, small caps and fixed bits
    // are gone.
    area.SetStyle(QZString("poster"));
    EXPECT_EQ(area.GetStyleFlags(), ZebObjTextArea::kStylePoster);
    area.SetParentWindow(nullptr);
}

}  // namespace
