#pragma once
// ZebTextElementView: a text element's view as the widget core sees it - one line of text with its
// font, size, style, colours, scrolling and truncation. Implemented by the rendering layer's text
// view; the text element forwards its properties to it.
// Codes: style bits 1 bold, 2 italic; scrolling 0 off, 1 right, 2 left, 3 auto-right, 4 auto-left;
// truncation 0 none, 1 at the end.
// Thread: the user-interface thread.
#include "core/QZColor.h"
#include "core/QZString.h"
#include "core/ZebElementView.h"

class ZebTextElementView : public virtual ZebElementView {
public:
    virtual const QZString& GetData() const = 0;
    virtual void SetData(const QZString& text) = 0;
    // The family list as set; once the text was measured, the family it draws with.
    virtual const QZString& GetFont() const = 0;
    virtual void SetFont(const QZString& families) = 0;
    // In pixels.
    virtual int GetFontSize() const = 0;
    virtual void SetSize(int pixels) = 0;
    // The style bits.
    virtual int GetStyle() const = 0;
    // A style text: "italic" and "bold" in it (without case) set those bits.
    virtual void SetStyle(const QZString& text) = 0;
    virtual const QZColor& GetColor() const = 0;
    virtual void SetColor(const QZColor& color) = 0;
    virtual const QZColor& GetBgColor() const = 0;
    virtual void SetBgColor(const QZColor& color) = 0;
    virtual int GetScrolling() const = 0;
    virtual void SetScrolling(int mode) = 0;
    virtual int GetTruncation() const = 0;
    virtual void SetTruncation(int mode) = 0;

protected:
    ZebTextElementView() = default;
    ~ZebTextElementView() override = default;
};
