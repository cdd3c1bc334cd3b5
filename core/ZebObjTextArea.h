#pragma once
// ZebObjTextArea: the element of an editable text area. Its text, font, size, colours, size in lines
// and columns, scroll bar, editable and secure modes and its selection live in its text-area view;
// the element turns colour texts into the view's colours and gives the view key focus in its
// window. Its style words and spellcheck flag are recorded on the element only: the view does not
// use them.
// Without a view every getter answers empty, 0 or false and the setters change nothing.
// Owned by the widget runtime. Thread: the user-interface thread.
#include "core/QZString.h"
#include "core/ZebObjView.h"
#include "core/ZebTextAreaElementView.h"

class ZebObjTextArea : public ZebObjView {
public:
    // Style bits the style words record.
    static constexpr int kStyleItalic = 0x1;
    static constexpr int kStyleBold = 0x2;
    static constexpr int kStyleNarrow = 0x10;
    static constexpr int kStyleExpanded = 0x20;
    static constexpr int kStyleCondensed = 0x40;
    static constexpr int kStyleSmallCap = 0x80;
    static constexpr int kStylePoster = 0x100;
    static constexpr int kStyleCompressed = 0x200;
    static constexpr int kStyleFixed = 0x400;

    // A text-area element with a new text-area view from the installed factory.
    ZebObjTextArea();

    QZString GetText() const;
    void SetText(const QZString& text);
    QZString GetFont() const;
    void SetFont(const QZString& font);
    int GetSize() const;
    void SetSize(int size);
    void SetLines(int lines);
    void SetColumns(int columns);
    bool GetScrollbar() const;
    void SetScrollbar(bool scrollbar);
    bool GetEditable() const;
    void SetEditable(bool editable);
    void SetSecure(bool secure);
    // "#RRGGBB" or "#RRGGBBAA" (opaque without an alpha); read back as "#RRGGBB".
    void SetColor(const QZString& color);
    QZString GetColor() const;
    // Parsed like the colour, but the background keeps its current alpha.
    void SetBgColor(const QZString& color);
    // The background colour's alpha; setting it keeps the colour.
    void SetBgOpacity(int opacity);

    // Gives the view its window's key focus, when the view is in a window.
    void Focus();
    void RejectKeyPress();
    int Select(int start, int end);
    QZString GetSelection() const;
    int ReplaceSelection(const QZString& text);

    // The bits of the style words found in the text (with case, anywhere in it) replace the ones
    // recorded.
    void SetStyle(const QZString& style);
    int GetStyleFlags() const noexcept { return m_styleFlags; }
    void SetSpellcheck(bool spellcheck) noexcept { m_spellcheck = spellcheck; }
    bool GetSpellcheck() const noexcept { return m_spellcheck; }

    ZebTextAreaElementView* GetTextAreaView() const { return m_textArea.Get(); }

private:
    QZRef<ZebTextAreaElementView> m_textArea;
    bool m_spellcheck = true;
    int m_styleFlags = 0;
};
