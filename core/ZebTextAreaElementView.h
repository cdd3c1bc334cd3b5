#pragma once
// ZebTextAreaElementView: a text-area element's view as the widget core sees it - editable text
// with its font, colours, size in lines and columns, scroll bar, editable and secure (bullet)
// modes, and the selection. Implemented by the rendering layer's text area; the text-area element
// forwards its properties to it.
// Thread: the user-interface thread.
#include "core/QZColor.h"
#include "core/QZString.h"
#include "core/ZebElementView.h"

class ZebTextAreaElementView : public virtual ZebElementView {
public:
    virtual QZString GetData() const = 0;
    virtual void SetData(const QZString& text) = 0;
    virtual const QZString& GetFont() const = 0;
    virtual void SetFont(const QZString& families) = 0;
    virtual int GetFontSize() const = 0;
    virtual void SetSize(int pixels) = 0;
    // -1: not set.
    virtual void SetLines(int lines) = 0;
    virtual void SetColumns(int columns) = 0;
    virtual bool GetScrollbar() const = 0;
    virtual void SetScrollbar(bool scrollbar) = 0;
    virtual bool GetEditable() const = 0;
    virtual void SetEditable(bool editable) = 0;
    virtual void SetSecure(bool secure) = 0;
    virtual const QZColor& GetColor() const = 0;
    virtual void SetColor(const QZColor& color) = 0;
    virtual const QZColor& GetBgColor() const = 0;
    virtual void SetBgColor(const QZColor& color) = 0;
    // The key being handled is not inserted (called from the element's key-press handler).
    virtual void RejectKeyPress() = 0;
    // Selects the characters from start to end; the editor's answer.
    virtual int Select(int start, int end) = 0;
    virtual QZString GetSelection() const = 0;
    // Replaces the selection (not undoably); the editor's answer.
    virtual int ReplaceSelection(const QZString& text) = 0;

protected:
    ZebTextAreaElementView() = default;
    ~ZebTextAreaElementView() override = default;
};
