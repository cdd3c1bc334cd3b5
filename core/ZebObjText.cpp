/*
 * Forwards the properties of a text element to one text view, which the constructor creates, hands
 * to the base class and gives the default font and size. Nothing is cached here: getters ask the
 * view each time and turn its codes into words. The background colour and its opacity share one
 * QZColor in the view, so their setters read it, change their own part and write it back.
 */
#include "core/ZebObjText.h"

#include <algorithm>

#include "core/ZebElementFactory.h"
#include "core/ZebLog.h"

namespace {

constexpr int kStyleBold = 1;
constexpr int kStyleItalic = 2;
constexpr int kTruncateNone = 0;
constexpr int kTruncateEnd = 1;

// The scrolling words by code.
constexpr const char* kScrollingWords[] = {"off", "right", "left", "autoRight", "autoLeft"};
constexpr int kScrollingOff = 0;

// A colour text; opaque unless it gives an alpha.
QZColor ParseColor(const QZString& text) {
    QZColor color;
    color.Parse(text, 255);
    return color;
}

}  // namespace

ZebObjText::ZebObjText() : ZebObjView(kKindText) {
    m_text = ZebGetElementFactory().CreateTextView(*this);
    AdoptView(m_text);
    if (m_text) {
        // Set on the view itself, so GetFont and GetSize answer the same defaults with a fresh
        // view as without one.
        m_text->SetFont(QZString(kDefaultFont));
        m_text->SetSize(kDefaultSize);
    }
}

QZString ZebObjText::GetText() const { return m_text ? m_text->GetData() : QZString(); }

void ZebObjText::SetText(const QZString& text) {
    if (m_text) m_text->SetData(text);
}

QZString ZebObjText::GetFont() const { return m_text ? m_text->GetFont() : QZString(kDefaultFont); }

void ZebObjText::SetFont(const QZString& font) {
    if (m_text) m_text->SetFont(font);
}

int ZebObjText::GetSize() const { return m_text ? m_text->GetFontSize() : kDefaultSize; }

void ZebObjText::SetSize(int size) {
    if (m_text) m_text->SetSize(size);
}

void ZebObjText::SetColor(const QZString& color) {
    if (m_text) m_text->SetColor(ParseColor(color));
}

QZString ZebObjText::GetColor() const { return m_text ? m_text->GetColor().ToHexString() : QZString(); }

void ZebObjText::SetBgColor(const QZString& color) {
    if (!m_text) return;
    QZColor background = ParseColor(color);
    // Parsing also sets an alpha, 255 when the text has none, so the view's own is put back:
    // "#FF000080" over a background of alpha 40 gives red with alpha 40.
    background.alpha = m_text->GetBgColor().alpha;
    m_text->SetBgColor(background);
}

QZString ZebObjText::GetBgColor() const { return m_text ? m_text->GetBgColor().ToHexString() : QZString(); }

int ZebObjText::GetBgOpacity() const { return m_text ? m_text->GetBgColor().alpha : 0; }

void ZebObjText::SetBgOpacity(int opacity) {
    if (!m_text) return;
    QZColor background = m_text->GetBgColor();
    // Clamped before it is stored, so -5 becomes 0; the colour parts stay as read from the view.
    background.alpha = std::clamp(opacity, 0, kOpaque);
    m_text->SetBgColor(background);
}

void ZebObjText::SetScrollingByName(const QZString& name) {
    // Stays -1 when no word matches, which cannot be mistaken for code 0, "off".
    int mode = -1;
    for (int code = 0; code < static_cast<int>(std::size(kScrollingWords)); ++code) {
        if (name.Compare(kScrollingWords[code], 1) == 0) {
            mode = code;
            break;
        }
    }
    if (mode < 0) {
        // Logged even when there is no view to change.
        ZebLogError("'%s' is not a valid scrolling value", name.c_str());
        mode = kScrollingOff;
    }
    if (m_text) m_text->SetScrolling(mode);
}

QZString ZebObjText::GetScrollingName() const {
    const int mode = m_text ? m_text->GetScrolling() : kScrollingOff;
    // A code outside the table reads as "off" instead of indexing past its end.
    if (mode < 0 || mode >= static_cast<int>(std::size(kScrollingWords))) return QZString(kScrollingWords[0]);
    return QZString(kScrollingWords[mode]);
}

void ZebObjText::SetStyle(const QZString& style) {
    if (m_text) m_text->SetStyle(style);
}

QZString ZebObjText::GetStyleName() const {
    const int style = m_text ? m_text->GetStyle() : 0;
    const bool bold = (style & kStyleBold) != 0;
    const bool italic = (style & kStyleItalic) != 0;
    // Both bits must be tested first: a style of 3 would also pass the bold test below and lose
    // its "italic".
    if (bold && italic) return QZString("bold;italic");
    if (bold) return QZString("bold");
    if (italic) return QZString("italic");
    return QZString("none");
}

void ZebObjText::SetTruncationByName(const QZString& name) {
    if (m_text) m_text->SetTruncation(name.Compare("end", 1) == 0 ? kTruncateEnd : kTruncateNone);
}

QZString ZebObjText::GetTruncationName() const {
    const bool end = m_text && m_text->GetTruncation() == kTruncateEnd;
    return QZString(end ? "end" : "none");
}
