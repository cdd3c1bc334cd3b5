#include "render/ZebImageEffects.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Luminance weights of the colorize index.
constexpr double kGreenWeight = 0.587;
constexpr double kRedWeight = 0.299;
constexpr double kBlueWeight = 0.114;

// i / 255 for every channel value.
constexpr std::array<double, 256> kUnit = [] {
    std::array<double, 256> unit{};
    for (int i = 0; i < 256; ++i) unit[static_cast<std::size_t>(i)] = i / 255.0;
    return unit;
}();

int Channel255(double c) { return std::clamp(static_cast<int>(c * 255.0), 0, 255); }

// The lightness step: towards black for negative amounts, towards white for positive ones.
double Lighten(double c, double amount) {
    if (amount < 0) {
        const double f = 1.0 + amount;
        if (f == 0) return 0;
        return f < 1 ? c * f : c;
    }
    if (amount > 0) {
        if (amount == 1) return 1;
        return c * (1.0 - amount) + amount;
    }
    return c;
}

// The last results by colour, in a table indexed by a hash of the colour.
class ColourCache {
public:
    ColourCache() : m_keys(kSize, kEmpty), m_values(kSize, 0) {}

    // The colour's result (red, green and blue of an opaque pixel), computed on a miss.
    template <class Compute>
    QRgb Find(QRgb pixel, Compute compute) {
        const std::uint32_t key = pixel & 0xFFFFFFu;
        const std::size_t slot = (key * 2654435761u) >> (32 - kBits);
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_values[slot] = compute(key | 0xFF000000u);
        }
        return m_values[slot];
    }

private:
    static constexpr int kBits = 15;
    static constexpr std::size_t kSize = std::size_t{1} << kBits;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // no colour has all 32 bits set here
    std::vector<std::uint32_t> m_keys;
    std::vector<QRgb> m_values;
};

}  // namespace

ZebHSLColor ZebRGBToHSL(double r, double g, double b) {
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    ZebHSLColor hsl;
    hsl.l = (max + min) / 2;
    const double d = max - min;
    if (hsl.l <= 0 || hsl.l >= 1) {
        hsl.s = 0;
    } else {
        hsl.s = d / (hsl.l < 0.5 ? 2 * hsl.l : 2 - 2 * hsl.l);
    }
    if (d <= 0) {
        hsl.h = 0;
    } else if (r == max && g != max) {
        hsl.h = (g - b) / d;
    } else if (g == max && b != max) {
        hsl.h = (b - r) / d + 2;
    } else if (b == max && r != max) {
        hsl.h = (r - g) / d + 4;
    }
    hsl.h *= 60;
    return hsl;
}

ZebRGBColor ZebHSLToRGB(double h, double s, double l) {
    while (h < 0) h += 360;
    while (h > 360) h -= 360;
    ZebRGBColor c;
    if (h < 120) {
        c = {(120 - h) / 60, h / 60, 0};
    } else if (h < 240) {
        c = {0, (240 - h) / 60, (h - 120) / 60};
    } else {
        c = {(h - 240) / 60, 0, (360 - h) / 60};
    }
    const auto finish = [s, l](double v) {
        v = 2 * s * std::min(v, 1.0) + (1 - s);
        return l < 0.5 ? v * l : v * (1 - l) + 2 * l - 1;
    };
    return {finish(c.r), finish(c.g), finish(c.b)};
}

std::array<QRgb, 256> ZebColorizePalette(const QZColor& color) {
    const QZColor black{255, 0, 0, 0};
    const QZColor white{255, 255, 255, 255};
    std::array<QRgb, 256> palette{};
    for (int i = 0; i < 256; ++i) {
        const QZColor entry = i < 127 ? black.Blend(color, static_cast<float>(i) / 127.0f)
                                      : color.Blend(white, static_cast<float>(i - 127) / 128.0f);
        palette[static_cast<std::size_t>(i)] = qRgb(entry.red, entry.green, entry.blue);
    }
    return palette;
}

namespace {

// The effects with everything that does not change from pixel to pixel worked out once.
struct EffectPlan {
    explicit EffectPlan(const ZebImageEffects& effects, const std::array<QRgb, 256>* colorizePalette)
        : palette(effects.colorize ? colorizePalette : nullptr),
          tint(effects.tint.has_value()),
          hsl(effects.tint.has_value() || effects.adjustment != QZHSL{}),
          tintHue(tint ? effects.tint->hue : 0),
          tintSaturation(tint ? effects.tint->saturation / 100.0 : 0),
          addHue(effects.adjustment.hue),
          saturationAmount(effects.adjustment.saturation / 100.0),
          lightness((tint ? effects.tint->lightness : effects.adjustment.lightness) / 100.0) {}

    QRgb Apply(QRgb pixel) const {
        int red = qRed(pixel);
        int green = qGreen(pixel);
        int blue = qBlue(pixel);
        if (palette != nullptr) {
            const int index = static_cast<int>(green * kGreenWeight + red * kRedWeight + blue * kBlueWeight);
            const QRgb entry = (*palette)[static_cast<std::size_t>(std::clamp(index, 0, 255))];
            red = qRed(entry);
            green = qGreen(entry);
            blue = qBlue(entry);
        }
        if (hsl) {
            ZebHSLColor c = ZebRGBToHSL(kUnit[red], kUnit[green], kUnit[blue]);
            if (tint) {
                c.h = tintHue;
                c.s = tintSaturation;
            }
            c.h += addHue;
            c.s += saturationAmount >= 0 ? (1 - c.s) * saturationAmount : c.s * saturationAmount;
            if (c.h < 0) c.h += 360;
            c.s = std::clamp(c.s, 0.0, 1.0);
            const ZebRGBColor rgb = ZebHSLToRGB(c.h, c.s, c.l);
            red = Channel255(Lighten(rgb.r, lightness));
            green = Channel255(Lighten(rgb.g, lightness));
            blue = Channel255(Lighten(rgb.b, lightness));
        }
        return qRgba(red, green, blue, qAlpha(pixel));
    }

    const std::array<QRgb, 256>* palette;
    bool tint;
    bool hsl;
    double tintHue;
    double tintSaturation;
    double addHue;
    double saturationAmount;
    double lightness;
};

}  // namespace

QRgb ZebApplyImageEffects(QRgb pixel, const ZebImageEffects& effects, const std::array<QRgb, 256>* palette) {
    if (qAlpha(pixel) == 0) return pixel;
    return EffectPlan(effects, palette).Apply(pixel);
}

namespace {

// Rows [first, last) of the image through the plan, each pixel premultiplied as it is written.
void ApplyToRows(uchar* bits, qsizetype stride, int width, int first, int last, const EffectPlan& plan) {
    // The new colour depends on the old colour alone, not on alpha, and pictures repeat their colours
    // a lot: results are remembered by colour.
    ColourCache cache;
    for (int y = first; y < last; ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = 0; x < width; ++x) {
            const QRgb in = row[x];
            const unsigned alpha = qAlpha(in);
            if (alpha == 0) {
                row[x] = 0;  // premultiplied, every transparent pixel is 0
                continue;
            }
            const QRgb colour = cache.Find(in, [&plan](QRgb opaque) { return plan.Apply(opaque); });
            row[x] = qPremultiply((alpha << 24) | (colour & 0xFFFFFFu));
        }
    }
}

// Pictures this large are recoloured in bands on several threads.
constexpr qint64 kParallelPixels = 256 * 1024;
constexpr unsigned kMaxBands = 4;

}  // namespace

bool ZebApplyImageEffects(QImage& image, const ZebImageEffects& effects) {
    if (effects.IsEmpty()) {
        if (image.format() != QImage::Format_ARGB32_Premultiplied)
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
        return !image.isNull();
    }
    if (image.format() != QImage::Format_ARGB32) image.convertTo(QImage::Format_ARGB32);
    if (image.isNull()) return false;
    std::array<QRgb, 256> palette{};
    if (effects.colorize) palette = ZebColorizePalette(*effects.colorize);
    const EffectPlan plan(effects, &palette);
    uchar* bits = image.bits();  // detached here, on the calling thread
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width();
    const int height = image.height();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned bands = static_cast<qint64>(width) * height >= kParallelPixels
                               ? std::min({cores, kMaxBands, static_cast<unsigned>(height)})
                               : 1;
    // Threads: the calling thread does the first band, one helper thread each of the others; they
    // share only the read-only plan and write disjoint rows, and all are joined before the image is
    // used again. A helper that cannot be started leaves its band to the calling thread.
    std::vector<std::thread> helpers;
    std::vector<std::pair<int, int>> leftover;
    for (unsigned band = 1; band < bands; ++band) {
        const int first = static_cast<int>(static_cast<qint64>(height) * band / bands);
        const int last = static_cast<int>(static_cast<qint64>(height) * (band + 1) / bands);
        try {
            helpers.emplace_back(ApplyToRows, bits, stride, width, first, last, std::cref(plan));
        } catch (const std::system_error&) {
            leftover.emplace_back(first, last);
        }
    }
    ApplyToRows(bits, stride, width, 0, static_cast<int>(static_cast<qint64>(height) / bands), plan);
    for (const auto& [first, last] : leftover) ApplyToRows(bits, stride, width, first, last, plan);
    for (std::thread& helper : helpers) helper.join();
    // Every pixel was premultiplied as it was written.
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}
