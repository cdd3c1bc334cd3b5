#pragma once
// ZebObjText: the element of a one-line text. Its text, font, size, colours, scrolling, style and
// truncation live in its text view; the element turns the words and colour texts of widget files
// and scripts into the view's codes and back. A new text draws in "Futura" at 20 pixels (the view's
// family fallback picks an installed family where that one is missing).
// Without a view every getter answers its default and the setters change nothing.
// Owned by the widget runtime. Thread: the user-interface thread.
#include "core/QZColor.h"
#include "core/QZString.h"
#include "core/ZebObjView.h"
#include "core/ZebTextElementView.h"

class ZebObjText : public ZebObjView {
public:
    static constexpr const char* kDefaultFont = "Futura";
    static constexpr int kDefaultSize = 20;

    // A text element with a new text view from the installed factory.
    ZebObjText();

    QZString GetText() const;
    void SetText(const QZString& text);
    QZString GetFont() const;
    void SetFont(const QZString& font);
    int GetSize() const;
    void SetSize(int size);
    // "#RRGGBB" or "#RRGGBBAA" (opaque without an alpha); read back as "#RRGGBB".
    void SetColor(const QZString& color);
    QZString GetColor() const;
    // Parsed like the colour, but the background keeps its current alpha.
    void SetBgColor(const QZString& color);
    QZString GetBgColor() const;
    // The background colour's alpha; setting it keeps the colour.
    int GetBgOpacity() const;
    void SetBgOpacity(int opacity);
    // "off", "right", "left", "autoRight", "autoLeft" (without case); any other word logs an error and
    // turns scrolling off.
    void SetScrollingByName(const QZString& name);
    QZString GetScrollingName() const;
    // The text view's style words ("bold", "italic"); read back as "bold", "italic", both joined by
    // ";", or "none".
    void SetStyle(const QZString& style);
    QZString GetStyleName() const;
    // "end" (without case) truncates at the end; anything else does not truncate.
    void SetTruncationByName(const QZString& name);
    QZString GetTruncationName() const;

    ZebTextElementView* GetTextView() const { return m_text.Get(); }

private:
    QZRef<ZebTextElementView> m_text;
};
