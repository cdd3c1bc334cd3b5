/*
 * Forwards the properties of a text-area element to one view, which the constructor creates and
 * hands to the base class; no font or size is set here. Colour and opacity of the background share
 * one QZColor in the view, so each setter reads it, changes its part and writes it back. Focus
 * goes through the parent window instead, and the style words end as bits in the element's own
 * field.
 */
#include "core/ZebObjTextArea.h"

#include <algorithm>

#include "core/ZebElementFactory.h"
#include "core/ZebElementWindow.h"
#include "core/ZebWindowElement.h"

namespace {

struct StyleWord {
    const char* word;
    int flag;
};

// SetStyle tries each word of this table against the text, so a new word needs only an entry here
// and a bit of its own.
constexpr StyleWord kStyleWords[] = {
    {"italic", ZebObjTextArea::kStyleItalic},       {"bold", ZebObjTextArea::kStyleBold},
    {"narrow", ZebObjTextArea::kStyleNarrow},       {"expanded", ZebObjTextArea::kStyleExpanded},
    {"condensed", ZebObjTextArea::kStyleCondensed}, {"smallcap", ZebObjTextArea::kStyleSmallCap},
    {"poster", ZebObjTextArea::kStylePoster},       {"compressed", ZebObjTextArea::kStyleCompressed},
    {"fixed", ZebObjTextArea::kStyleFixed},
};

// A colour text; opaque unless it gives an alpha.
QZColor ParseColor(const QZString& text) {
    QZColor color;
    color.Parse(text, 255);
    return color;
}

}  // namespace

ZebObjTextArea::ZebObjTextArea() : ZebObjView(kKindTextArea) {
    m_textArea = ZebGetElementFactory().CreateTextAreaView(*this);
    AdoptView(m_textArea);
}

QZString ZebObjTextArea::GetText() const { return m_textArea ? m_textArea->GetData() : QZString(); }

void ZebObjTextArea::SetText(const QZString& text) {
    if (m_textArea) m_textArea->SetData(text);
}

QZString ZebObjTextArea::GetFont() const { return m_textArea ? m_textArea->GetFont() : QZString(); }

void ZebObjTextArea::SetFont(const QZString& font) {
    if (m_textArea) m_textArea->SetFont(font);
}

int ZebObjTextArea::GetSize() const { return m_textArea ? m_textArea->GetFontSize() : 0; }

void ZebObjTextArea::SetSize(int size) {
    if (m_textArea) m_textArea->SetSize(size);
}

void ZebObjTextArea::SetLines(int lines) {
    if (m_textArea) m_textArea->SetLines(lines);
}

void ZebObjTextArea::SetColumns(int columns) {
    if (m_textArea) m_textArea->SetColumns(columns);
}

bool ZebObjTextArea::GetScrollbar() const { return m_textArea && m_textArea->GetScrollbar(); }

void ZebObjTextArea::SetScrollbar(bool scrollbar) {
    if (m_textArea) m_textArea->SetScrollbar(scrollbar);
}

bool ZebObjTextArea::GetEditable() const { return m_textArea && m_textArea->GetEditable(); }

void ZebObjTextArea::SetEditable(bool editable) {
    if (m_textArea) m_textArea->SetEditable(editable);
}

void ZebObjTextArea::SetSecure(bool secure) {
    if (m_textArea) m_textArea->SetSecure(secure);
}

void ZebObjTextArea::SetColor(const QZString& color) {
    if (m_textArea) m_textArea->SetColor(ParseColor(color));
}

QZString ZebObjTextArea::GetColor() const {
    return m_textArea ? m_textArea->GetColor().ToHexString() : QZString();
}

void ZebObjTextArea::SetBgColor(const QZString& color) {
    if (!m_textArea) return;
    QZColor background = ParseColor(color);
    // Keeps the opacity set earlier: with a current alpha of 100, "#00FF00" gives green with alpha
    // 100, although the parse alone would make it 255.
    background.alpha = m_textArea->GetBgColor().alpha;
    m_textArea->SetBgColor(background);
}

void ZebObjTextArea::SetBgOpacity(int opacity) {
    if (!m_textArea) return;
    QZColor background = m_textArea->GetBgColor();
    // Values beyond either end are cut to it, so -1 gives a fully transparent background.
    background.alpha = std::clamp(opacity, 0, kOpaque);
    m_textArea->SetBgColor(background);
}

void ZebObjTextArea::Focus() {
    // The element may have no parent window, and that window element may have no widget window
    // yet; in both cases, as without a view, the request is dropped and not remembered.
    ZebWindowElement* window = GetParentWindow();
    ZebElementWindow* widgetWindow = window != nullptr ? window->GetWidgetWindow() : nullptr;
    if (m_textArea && widgetWindow != nullptr) widgetWindow->SetKeyFocus(m_textArea.Get());
}

void ZebObjTextArea::RejectKeyPress() {
    if (m_textArea) m_textArea->RejectKeyPress();
}

int ZebObjTextArea::Select(int start, int end) { return m_textArea ? m_textArea->Select(start, end) : 0; }

QZString ZebObjTextArea::GetSelection() const { return m_textArea ? m_textArea->GetSelection() : QZString(); }

int ZebObjTextArea::ReplaceSelection(const QZString& text) {
    return m_textArea ? m_textArea->ReplaceSelection(text) : 0;
}

void ZebObjTextArea::SetStyle(const QZString& style) {
    // Starting from 0 drops the bits recorded before, so an empty text or one without known words
    // clears the style.
    int flags = 0;
    for (const StyleWord& entry : kStyleWords) {
        // Find gives a position, and 0 is a match at the start, hence >= 0. "bold;fixed" gives 0x2
        // | 0x400 = 0x402; the separator does not matter.
        if (style.Find(QZString(entry.word)) >= 0) flags |= entry.flag;
    }
    m_styleFlags = flags;
}
