/*
 * Forwards the properties of a picture element to one image view, which the constructor creates
 * and also hands to the base class. Word properties pass through CodeOf, which turns a word into
 * its position in a table; the getters index the same table to go back. Clip rectangles change
 * from origin and size to edges on the way in, and back on the way out. The view reference may be
 * null, so the accessors test it before use.
 */
#include "core/ZebObjImage.h"

#include <cstdint>
#include <optional>

#include "core/QZRect.h"
#include "core/ZebElementFactory.h"

namespace {

// A word's position is the code the view stores, so the order must not change: "tile" is 1 here,
// and "bottomRight" below is 3.
constexpr const char* kFillModeWords[] = {"stretch", "tile"};
constexpr const char* kTileOriginWords[] = {"topLeft", "bottomLeft", "topRight", "bottomRight"};
// Marks the absence of a clip: SetClipRect stores it for an empty text, and GetClipRect answers an
// empty text when it finds it.
constexpr QZEdgeRect kNoClip{-1, -1, -1, -1};

// Edges from an origin and a length and back in 32-bit arithmetic that wraps rather than overflows,
// so any numbers a widget writes read back as written.
int WrappingAdd(int a, int b) {
    // Unsigned arithmetic wraps, so 2147483647 + 1 gives -2147483648, and WrappingSubtract leads
    // from there back to 1.
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
int WrappingSubtract(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Gives the position of the word that equals the name without case, so "TILE" gives 1, or -1 when
// none does. Callers must rule out -1 before they pass the code to the view.
template <size_t N>
int CodeOf(const char* const (&words)[N], const QZString& name) {
    for (size_t code = 0; code < N; ++code) {
        if (name.Compare(words[code], 1) == 0) return static_cast<int>(code);
    }
    return -1;
}

}  // namespace

ZebObjImage::ZebObjImage() : ZebObjView(kKindImage) {
    m_image = ZebGetElementFactory().CreateImageView(*this);
    AdoptView(m_image);
}

QZString ZebObjImage::GetSrc() const { return m_image ? m_image->GetSrc() : QZString(); }

void ZebObjImage::SetSrc(const QZString& source) {
    if (m_image) m_image->SetSrc(source);
}

int ZebObjImage::GetSrcWidth() const { return m_image ? m_image->GetSourceWidth() : 0; }
int ZebObjImage::GetSrcHeight() const { return m_image ? m_image->GetSourceHeight() : 0; }

float ZebObjImage::GetRotation() const { return m_image ? m_image->GetRotation() : 0.0f; }

void ZebObjImage::SetRotation(float degrees) {
    if (m_image) m_image->SetRotation(degrees);
}

int ZebObjImage::GetHRegistrationPoint() const { return m_image ? m_image->GetRegistrationX() : kUnset; }

void ZebObjImage::SetHRegistrationPoint(int x) {
    if (m_image) m_image->SetRegistrationPoint(x, m_image->GetRegistrationY());
}

int ZebObjImage::GetVRegistrationPoint() const { return m_image ? m_image->GetRegistrationY() : kUnset; }

void ZebObjImage::SetVRegistrationPoint(int y) {
    if (m_image) m_image->SetRegistrationPoint(m_image->GetRegistrationX(), y);
}

bool ZebObjImage::GetUseFileIcon() const { return m_image && m_image->GetUseFileIcon(); }

void ZebObjImage::SetUseFileIcon(bool useFileIcon) {
    if (m_image) m_image->SetUseFileIcon(useFileIcon);
}

void ZebObjImage::SetFillModeByName(const QZString& name) {
    const int mode = CodeOf(kFillModeWords, name);
    if (m_image && mode >= 0) m_image->SetFillMode(mode);
}

QZString ZebObjImage::GetFillModeName() const {
    // Only code 1 reads as "tile"; another code, or no view at all, reads as "stretch".
    const bool tile = m_image && m_image->GetFillMode() == 1;
    return QZString(kFillModeWords[tile ? 1 : 0]);
}

void ZebObjImage::SetTileOriginByName(const QZString& name) {
    const int origin = CodeOf(kTileOriginWords, name);
    if (m_image && origin >= 0) m_image->SetTileOrigin(origin);
}

QZString ZebObjImage::GetTileOriginName() const {
    const int origin = m_image ? m_image->GetTileOrigin() : 0;
    // A code outside the table would index past its end, so it reads as "topLeft".
    const bool known = origin >= 0 && origin < static_cast<int>(std::size(kTileOriginWords));
    return QZString(kTileOriginWords[known ? origin : 0]);
}

void ZebObjImage::SetClipRect(const QZString& rect) {
    if (!m_image) return;
    if (rect.IsEmpty()) {
        m_image->SetClipRect(kNoClip);
        return;
    }
    QZRect parsed;
    if (!parsed.Parse(rect)) return;
    // The view keeps edges, not a size: "10, 20, 30, 40" is stored as 10, 20, 40, 60.
    m_image->SetClipRect(QZEdgeRect{parsed.x, parsed.y, WrappingAdd(parsed.x, parsed.width),
                                    WrappingAdd(parsed.y, parsed.height)});
}

QZString ZebObjImage::GetClipRect() const {
    if (!m_image || m_image->GetClipRect() == kNoClip) return QZString();
    const QZEdgeRect& clip = m_image->GetClipRect();
    return QZRect{clip.left, clip.top, WrappingSubtract(clip.right, clip.left),
                  WrappingSubtract(clip.bottom, clip.top)}
        .ToString();
}

void ZebObjImage::SetHSLTinting(const QZString& tint) {
    if (!m_image) return;
    QZHSL parsed;
    if (parsed.Parse(tint)) {
        m_image->SetHSLTinting(parsed);
    } else {
        m_image->SetHSLTinting(std::nullopt);
    }
}

QZString ZebObjImage::GetHSLTinting() const {
    QZHSL tint;
    // The view's answer tells whether a tint is set; without this test a default triple would read
    // like a real tint.
    if (!m_image || !m_image->GetHSLTinting(tint)) return QZString();
    return tint.ToString();
}

void ZebObjImage::SetHSLAdjustment(const QZString& adjustment) {
    QZHSL parsed;
    if (m_image && parsed.Parse(adjustment))
        m_image->SetHSLAdjustment(parsed.hue, parsed.saturation, parsed.lightness);
}

QZString ZebObjImage::GetHSLAdjustment() const {
    // Without a view this is the text of a default triple, whereas the tint reads as empty.
    return m_image ? m_image->GetHSLAdjustment().ToString() : QZHSL().ToString();
}

void ZebObjImage::SetColorize(const QZString& color) {
    if (!m_image) return;
    if (color.IsEmpty()) {
        // Tested before parsing, since clearing needs nullopt, which a QZColor value cannot
        // express.
        m_image->SetColorize(std::nullopt);
        return;
    }
    QZColor parsed;
    parsed.Parse(color, 255);
    m_image->SetColorize(parsed);
}

QZString ZebObjImage::GetColorize() const {
    QZColor color;
    if (!m_image || !m_image->GetColorize(color)) return QZString();
    return color.ToHexString();
}
