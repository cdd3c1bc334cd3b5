/*
 * Checks the colour effects on single pixels and on whole images. A pixel can be colorized through
 * a palette of 256 entries, tinted to a fixed hue and saturation, or adjusted in hue, saturation
 * and lightness, the last two by way of HSL. Small helpers build the settings and apply them, so
 * most tests compare one pixel before and after. Alpha passes through unchanged, and results that
 * went through HSL are compared with a tolerance because they are rounded to eight bits. The last
 * test covers the image version, which also changes the pixel format.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/ZebImageEffects.h"

namespace {

// The palette is built ahead, as the pixel function expects it ready. Without colorizing it holds
// zeros, so reading it by mistake would show as a colour of 0.
QRgb Apply(QRgb pixel, const ZebImageEffects& effects) {
    const auto palette = effects.colorize ? ZebColorizePalette(*effects.colorize) : std::array<QRgb, 256>{};
    return ZebApplyImageEffects(pixel, effects, &palette);
}

// Sets the tint and leaves the other effects off, so a result can be traced to this one step.
ZebImageEffects Tint(int h, int s, int l) {
    ZebImageEffects effects;
    effects.tint = QZHSL{h, s, l};
    return effects;
}

ZebImageEffects Adjust(int h, int s, int l) {
    ZebImageEffects effects;
    effects.adjustment = QZHSL{h, s, l};
    return effects;
}

TEST(ZebImageEffectsTest, HslConversionsFollowTheEnginesFormulas) {
    struct Case {
        double r, g, b;
        double h, s, l;
    } const cases[] = {
        {1, 0, 0, 0, 1, 0.5},
        {0, 1, 0, 120, 1, 0.5},
        {0, 0, 1, 240, 1, 0.5},
        {1, 1, 0, 60, 1, 0.5},
        {0, 1, 1, 180, 1, 0.5},
        {1, 0, 1, -60, 1, 0.5},  // magenta: negative
        {0.6, 0.4, 0.2, 30, 0.5, 0.4},
        {0.5, 0.5, 0.5, 0, 0, 0.5},
        {1, 1, 1, 0, 0, 1},
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        // For 0.6, 0.4, 0.2 the lightness is (0.6 + 0.2) / 2 = 0.4, the saturation 0.4 / 0.8 = 0.5
        // and the hue 60 * 0.2 / 0.4 = 30.
        const ZebHSLColor hsl = ZebRGBToHSL(c.r, c.g, c.b);
        EXPECT_NEAR(hsl.h, c.h, 1e-9);
        EXPECT_NEAR(hsl.s, c.s, 1e-9);
        EXPECT_NEAR(hsl.l, c.l, 1e-9);
        // And back again, the negative hue included.
        const ZebRGBColor rgb = ZebHSLToRGB(hsl.h, hsl.s, hsl.l);
        EXPECT_NEAR(rgb.r, c.r, 1e-9);
        EXPECT_NEAR(rgb.g, c.g, 1e-9);
        EXPECT_NEAR(rgb.b, c.b, 1e-9);
    }
    // Hues out of range come round.
    const ZebRGBColor wrapped = ZebHSLToRGB(480, 1, 0.5);
    // 480 is one full turn beyond 120, so the result is pure green.
    EXPECT_NEAR(wrapped.g, 1, 1e-9);
    EXPECT_NEAR(wrapped.r, 0, 1e-9);
}

TEST(ZebImageEffectsTest, ColorizeKeepsBlackAndWhiteAndGivesTheColourAtIndex127) {
    // The last colour has an alpha of 17, which must not reach the result: the pixel's own 200 is
    // expected below.
    for (const QZColor color :
         {QZColor{255, 200, 40, 90}, QZColor{255, 0, 128, 255}, QZColor{17, 255, 255, 0}}) {
        ZebImageEffects effects;
        effects.colorize = color;
        SCOPED_TRACE(color.ToHexString().ToStdString());
        EXPECT_EQ(Apply(qRgba(255, 255, 255, 255), effects), qRgba(255, 255, 255, 255));
        EXPECT_EQ(Apply(qRgba(0, 0, 0, 255), effects), qRgba(0, 0, 0, 255));
        // 0.299 * 127 + 0.587 * 128 + 0.114 * 127 = 127.587: index 127, the colour itself, alpha kept.
        EXPECT_EQ(Apply(qRgba(127, 128, 127, 200), effects), qRgba(color.red, color.green, color.blue, 200));
    }
    // Between black and the colour, and between the colour and white.
    const auto palette = ZebColorizePalette(QZColor{255, 200, 0, 0});
    // Index 127 is the joint between two straight ramps. Index 191 is 64 of the 128 steps from
    // there to white: 200 + 55 / 2 = 227.5, truncated to 227, and 127.5 to 127 for the others.
    EXPECT_EQ(palette[0], qRgb(0, 0, 0));
    EXPECT_EQ(palette[63], qRgb(99, 0, 0));  // 63 / 127 of 200, truncated
    EXPECT_EQ(palette[127], qRgb(200, 0, 0));
    EXPECT_EQ(palette[191], qRgb(227, 127, 127));  // halfway to white
    EXPECT_EQ(palette[255], qRgb(255, 255, 255));
}

TEST(ZebImageEffectsTest, TransparentPixelsKeepTheirColourAndAlphaNeverChanges) {
    // All three effects are on together, so no single one can change a fully transparent pixel or
    // touch the alpha of the rest.
    ZebImageEffects all;
    all.colorize = QZColor{255, 10, 200, 30};
    all.tint = QZHSL{200, 80, 30};
    all.adjustment = QZHSL{90, -40, 20};
    for (const QRgb transparent : {qRgba(12, 34, 56, 0), qRgba(255, 255, 255, 0), qRgba(0, 0, 0, 0)})
        EXPECT_EQ(Apply(transparent, all), transparent);
    // An alpha of 1 already counts as visible and goes through the effects.
    for (const int alpha : {1, 77, 254, 255}) EXPECT_EQ(qAlpha(Apply(qRgba(90, 160, 20, alpha), all)), alpha);
}

TEST(ZebImageEffectsTest, TintingWithHueZeroAndFullSaturationGivesTheRedOfThePixelsLightness) {
    for (const QRgb pixel : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 255), qRgb(40, 40, 200),
                             qRgb(200, 220, 240), qRgb(10, 90, 20), qRgb(128, 128, 128)}) {
        SCOPED_TRACE(testing::Message() << std::hex << pixel);
        // Taken from the pixel before tinting, because a tint with lightness 0 replaces hue and
        // saturation but keeps this value.
        const double l = ZebRGBToHSL(qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0).l;
        const QRgb red = Apply(pixel, Tint(0, 100, 0));
        // Fully saturated red of lightness l: red 2l (dark) or 1 (light), the others 0 or 2l - 1.
        const double expectRed = l < 0.5 ? 2 * l : 1;
        const double expectOther = l < 0.5 ? 0 : 2 * l - 1;
        EXPECT_NEAR(qRed(red), expectRed * 255, 1);
        EXPECT_NEAR(qGreen(red), expectOther * 255, 1);
        // Exact, unlike the two checks above: at hue 0 green and blue come from the same value and
        // must round alike.
        EXPECT_EQ(qGreen(red), qBlue(red));
        EXPECT_EQ(qAlpha(red), 255);
    }
}

TEST(ZebImageEffectsTest, LightnessAndAdjustmentMoveTowardsTheirEnds) {
    const QRgb teal = qRgb(30, 130, 150);
    EXPECT_EQ(Apply(teal, Adjust(0, 0, -100)), qRgb(0, 0, 0));
    EXPECT_EQ(Apply(teal, Adjust(0, 0, 100)), qRgb(255, 255, 255));
    // -50 goes halfway to black, which halves each channel: 30 to 15, 130 to 65 and 150 to 75.
    const QRgb darker = Apply(teal, Adjust(0, 0, -50));
    EXPECT_NEAR(qRed(darker), 15, 1);
    EXPECT_NEAR(qGreen(darker), 65, 1);
    EXPECT_NEAR(qBlue(darker), 75, 1);
    // +50 goes halfway to white: 30 becomes about 142 and 150 about 202.
    const QRgb lighter = Apply(teal, Adjust(0, 0, 50));
    EXPECT_NEAR(qRed(lighter), (30 + 255) / 2, 1);
    EXPECT_NEAR(qBlue(lighter), (150 + 255) / 2, 1);
    // A hue turn of 120 degrees takes red to green; saturation -100 leaves a grey.
    const QRgb green = Apply(qRgb(255, 0, 0), Adjust(120, 0, 0));
    EXPECT_NEAR(qRed(green), 0, 1);
    EXPECT_NEAR(qGreen(green), 255, 1);
    const QRgb grey = Apply(qRgb(200, 40, 90), Adjust(0, -100, 0));
    // Checks equality and not a value, since a grey is defined by its equal channels whatever its
    // lightness.
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
    // The tint's lightness counts, not the adjustment's, while tinting is on.
    ZebImageEffects both = Tint(0, 100, -100);
    // The two lightness values pull to opposite ends, so black proves that the tint's was used;
    // the adjustment's would give white.
    both.adjustment = QZHSL{0, 0, 100};
    EXPECT_EQ(Apply(teal, both), qRgb(0, 0, 0));
}

TEST(ZebImageEffectsTest, AnImageComesBackPremultipliedWithEveryPixelDone) {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(255, 0, 0, 255));
    image.setPixel(1, 1, qRgba(0, 0, 255, 128));
    image.setPixel(2, 1, qRgba(50, 60, 70, 0));
    // QImage copies share their pixels until one is written to, so changing this copy leaves the
    // original for the second half of the test.
    QImage plain = image;
    // With no effect set the call still converts the image to the premultiplied format, so callers
    // get one format in either case.
    ASSERT_TRUE(ZebApplyImageEffects(plain, ZebImageEffects()));
    EXPECT_EQ(plain.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(plain.pixel(1, 1), qPremultiply(qRgba(0, 0, 255, 128)));

    ASSERT_TRUE(ZebApplyImageEffects(image, Adjust(120, 0, 0)));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(qGreen(image.pixel(x, 0)), 255, 1) << x;
    // Blue is hue 240, and 120 more comes round to 0, which is red. Undoing the premultiplication
    // at alpha 128 loses some precision, hence the wider tolerance of 2 below.
    const QRgb half = qUnpremultiply(image.pixel(1, 1));  // blue turned red, half transparent
    EXPECT_EQ(qAlpha(half), 128);
    EXPECT_NEAR(qRed(half), 255, 2);
    // Premultiplying by an alpha of 0 clears the colour, so the 50, 60, 70 is gone here although
    // the effects themselves leave such a pixel alone.
    EXPECT_EQ(image.pixel(2, 1), 0u);
}

}  // namespace
