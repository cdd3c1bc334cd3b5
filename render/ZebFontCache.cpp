#include "render/ZebFontCache.h"

#include <QFontMetricsF>

namespace {

// More distinct fonts than this in one widget process means sizes or families that scripts animate;
// the ones no text uses any longer are then dropped.
constexpr std::size_t kPruneAbove = 256;

}  // namespace

ZebFontCache& ZebFontCache::Shared() {
    static ZebFontCache cache;
    return cache;
}

std::shared_ptr<const ZebFont> ZebFontCache::Get(const QString& family, int pixelSize, int style,
                                                 bool gridFit) {
    if (pixelSize < 1) return nullptr;
    const Key key(family, pixelSize, style & (kStyleBold | kStyleItalic), gridFit);
    if (auto found = m_fonts.find(key); found != m_fonts.end()) return found->second;
    if (m_fonts.size() >= kPruneAbove) Prune();

    auto made = std::make_shared<ZebFont>();
    QFont& font = made->font;
    font.setFamily(family);
    font.setPixelSize(pixelSize);
    font.setBold((style & kStyleBold) != 0);
    font.setItalic((style & kStyleItalic) != 0);
    font.setHintingPreference(gridFit ? QFont::PreferFullHinting : QFont::PreferNoHinting);
    // Widths are measured as widgets have always measured them: glyph advances without pair kerning.
    font.setKerning(false);
    // Measuring loads the face, so drawing with this font later finds it loaded.
    const QFontMetricsF metrics(font);
    made->ascent = metrics.ascent();
    made->lineSpacing = metrics.lineSpacing();
    made->gap = static_cast<int>(metrics.horizontalAdvance(QStringLiteral("     ")));
    ++m_made;
    std::shared_ptr<const ZebFont> entry = std::move(made);
    m_fonts.emplace(key, entry);
    return entry;
}

void ZebFontCache::Prune() {
    for (auto it = m_fonts.begin(); it != m_fonts.end();) {
        if (it->second.use_count() == 1) {
            it = m_fonts.erase(it);
        } else {
            ++it;
        }
    }
}
