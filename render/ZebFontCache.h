#pragma once
// The fonts texts draw with, made once per (family, pixel size, style, grid fitting) and kept with
// the metrics the text layout needs. Making a font is what asks the font database and fontconfig
// for a face; a font held here keeps its face loaded, so laying out and drawing with it again asks
// neither. Entries are shared: a text holds its font for as long as it uses it, and the cache
// forgets fonts no text holds once it has grown large.
//
// Grid fitting stands for hinted outlines (the engine's ClearType setting); without it outlines are
// unhinted and advances fractional, as typographic measuring expects. Subpixel (LCD) rendering is
// not offered: it cannot be composed onto transparent window images.
// Thread: the user-interface thread.
#include <QFont>
#include <QString>
#include <map>
#include <memory>
#include <tuple>

struct ZebFont {
    QFont font;
    // Pixels from the top of a line to its baseline.
    qreal ascent = 0;
    // The height of one line (ascent, descent and the font's line gap).
    qreal lineSpacing = 0;
    // The width of five blanks, the space between the repeats of a scrolling text.
    int gap = 0;
};

class ZebFontCache {
public:
    static constexpr int kStyleBold = 1;
    static constexpr int kStyleItalic = 2;

    static ZebFontCache& Shared();

    // The font of a family at an em size in pixels; null for a size below 1 (nothing is drawn).
    std::shared_ptr<const ZebFont> Get(const QString& family, int pixelSize, int style, bool gridFit);

    // Fonts made since the process started (tests).
    int GetMadeCount() const { return m_made; }
    std::size_t GetSize() const { return m_fonts.size(); }

private:
    using Key = std::tuple<QString, int, int, bool>;
    // Drops the fonts that no text holds.
    void Prune();

    std::map<Key, std::shared_ptr<const ZebFont>> m_fonts;
    int m_made = 0;
};
