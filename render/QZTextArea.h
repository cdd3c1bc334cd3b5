#pragma once
// QZTextArea: the editable text view of a widget's text-area element (the element sees it as its
// ZebTextAreaElementView). Its editing core (ZebTextEdit)
// holds the text and does the editing; this view sizes the area (explicitly, by columns or by lines
// of its font), draws the text with the view's opacity straight into the window's image (correct
// alpha: anti-aliased edges blend with whatever lies below), draws a caret of its own that blinks
// on the window's animation scheduler, shows a vertical scroll bar (QZScrollBar, drawn into the same
// image) when the text is taller than the area, and turns keys, mouse, wheel, input methods and drops
// into editing and into the element's events.
//
// Keys, in order: "onKeyPress" runs first and may reject the character (RejectKeyPress) before the
// editor sees it; then the editor takes it; then "onKeyDown" runs, seeing the text with the character
// in it; "onKeyUp" follows the release. Moves and commands (arrows, Delete, the clipboard and undo
// keys) act on the key itself and cannot be rejected.
//
// The text scripts read separates paragraphs with CR. Secure mode shows bullets, keeps the text
// from the clipboard and the X selection and warns in a balloon while Caps Lock is on.
//
// The editor lives as long as the view, so text typed so far stays when the area moves to another
// window; its display, caret and scroll bar belong to the window it is in.
// Ownership and thread as for every view: reference counted, user-interface thread only.
#include <QColor>
#include <QImage>
#include <memory>

#include "core/QZColor.h"
#include "core/QZRef.h"
#include "core/QZString.h"
#include "core/ZebTextAreaElementView.h"
#include "render/CaretAnimation.h"
#include "render/QZScrollBar.h"
#include "render/QZView.h"
#include "render/ZebTextEdit.h"

class QZCapsLockBalloon;
struct ZebFont;

class QZTextArea : public QZView,
                   public ZebTextAreaElementView,
                   private ZebTextEdit::Client,
                   private ZebBlinkingCaret,
                   private QZScrollBar::Owner {
public:
    static constexpr const char* kDefaultFont = "Arial";
    static constexpr int kDefaultSize = 12;
    static constexpr int kStyleBold = 1;
    static constexpr int kStyleItalic = 2;
    static constexpr int kScrollBarWidth = QZScrollBar::kWidth;
    // The caret blinks at half the desktop's flash period; this where no desktop answers.
    static constexpr int kDefaultBlinkMs = 500;
    static constexpr const char* kCapsLockTitle = "Caps Lock is On";
    static constexpr const char* kCapsLockText =
        "Having Caps Lock on might cause you to enter your information incorrectly.";

    QZTextArea(ZebObject* owner, QZWindow* window);

    // --- What the element sets; each does nothing when the value is unchanged ---
    // A family list; the first " Bold" and then the first " Italic" are cut out of it and give the
    // style (neither: regular).
    void SetFont(const QZString& name) override;
    // The font size in pixels.
    void SetSize(int pixels) override;
    void SetColor(const QZColor& color) override;
    // Also the background's opacity (its alpha); redraws only when the old or the new one shows.
    void SetBgColor(const QZColor& color) override;
    // -1: not set.
    void SetColumns(int columns) override;
    void SetLines(int lines) override;
    void SetEditable(bool editable) override;
    void SetSecure(bool secure) override;
    void SetScrollbar(bool scrollbar) override;
    // A different text replaces the text and puts the caret at its end; the same text keeps the
    // selection.
    void SetData(const QZString& text) override;
    QZString GetData() const override;
    // Selects from start to end (see ZebTextEdit::Select); answers the end of the selection.
    int Select(int start, int end) override;
    QZString GetSelection() const override;
    // Replaces the selection, not undoably; answers the code units inserted.
    int ReplaceSelection(const QZString& text) override;
    // Called from the element's "onKeyPress" handler: the character is not inserted.
    void RejectKeyPress() override { m_keyRejected = true; }

    // The family list as set; once measured, the family actually used.
    const QZString& GetFont() const override { return m_family; }
    int GetFontSize() const override { return m_size; }
    int GetStyle() const { return m_style; }
    const QZColor& GetColor() const override { return m_color; }
    const QZColor& GetBgColor() const override { return m_bgColor; }
    int GetColumns() const { return m_columns; }
    int GetLines() const { return m_lines; }
    bool GetEditable() const override { return m_editable; }
    bool GetScrollbar() const override { return m_scrollbarWanted; }
    bool IsSecure() const { return m_secure; }

    // --- State, measured first where needed ---
    int GetLineHeight();
    float GetAscent();
    float GetDescent();
    // -1 until the size was computed.
    int GetEffectiveLineCount() const { return m_effectiveLines; }
    bool IsMultiLine() const { return m_edit.IsMultiLine(); }
    bool IsCaretShown() const { return m_caretShown; }
    const CaretAnimation* GetCaretAnimation() const { return m_caret.Get(); }
    // The caret in window coordinates (one pixel wide).
    QRect GetCaretRect();
    // The text's part of the frame (less the scroll bar while it shows).
    QRect GetTextRect();
    QZScrollBar* GetScrollBar() const { return m_scrollBar.get(); }
    bool IsScrollBarVisible();
    const QZCapsLockBalloon* GetCapsLockWarning() const { return m_capsLockWarning.get(); }
    bool HasKeyFocus() const { return m_hasKeyFocus; }
    ZebTextEdit& GetEditor() { return m_edit; }

    // --- QZView ---
    QSize GetIntrinsicSize() override;
    void UpdateLayout() override;
    bool WantsMouseEvents() const override;
    bool WantsDragEvents() const override;
    bool HitTest(int x, int y) override;
    bool OnMouseDown(int x, int y) override;
    void OnMouseUp(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    bool OnMiddleButtonDown(int x, int y) override;
    bool OnKeyDown(const ZebKeyMessage& message) override;
    bool OnKeyPress(const ZebKeyMessage& message) override;
    bool OnKeyUp(const ZebKeyMessage& message) override;
    bool OnInputMethodCommit(const QString& text) override;
    QVariant InputMethodQuery(Qt::InputMethodQuery query) override;
    bool UpdateCursor() override;
    void OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys, int x, int y, int& effect) override;
    void OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys, int x, int y, int& effect) override;
    void OnDragExit() override;
    void OnDragDrop(const QMimeData* data, Qt::KeyboardModifiers keys, int x, int y, int& effect) override;
    void OnWindowDragStart() override;
    void OnWindowChanged(QZWindow* previous) override;
    void OnKeyFocusChanged(bool hasFocus) override;
    bool OnLineScroll(int lines) override;
    QSize GetSize() override;
    void Draw(QPainter& painter) override;

protected:
    ~QZTextArea() override;

private:
    // ZebTextEdit::Client
    void OnTextEditNeedsDisplay() override;
    void OnTextEditSelectionChanged(bool empty) override;
    // ZebBlinkingCaret
    void ToggleCaret() override;
    // QZScrollBar::Owner
    void OnScrollBarScroll(int position) override;
    void OnScrollBarNeedsDisplay() override;
    void StartScrollBarRepeat(int intervalMs) override;
    void StopScrollBarRepeat() override;
    static void OnRepeatTimer(unsigned id, void* data);

    void EnsureMetrics();
    QSize Measure(int widthLimit);
    // Lines or columns set, or a natural width or height: what the size depends on.
    bool SizeFollowsContent() const;
    void CreateScrollBar();
    void DestroyScrollBar();
    // Shows or hides the scroll bar as the text needs it and gives it the editor's scroll state.
    void UpdateScrollBar();
    void ApplyViewport();
    QPoint ToViewport(QPoint windowPoint);

    void GainKeyFocus();
    void LoseKeyFocus();
    void StartCaretBlink();
    void StopCaretBlink();
    void ShowCapsLockWarning();
    void RemoveCapsLockWarning();
    void TypeCharacter(char16_t character, Qt::KeyboardModifiers modifiers);

    // The frame as last drawn (background, text and scroll bar, without the caret), and what it was
    // drawn with; only what changed since is drawn again.
    struct PictureKey {
        QSize size;
        QZColor background;
        int opacity = -1;
        bool scrollBar = false;
        bool operator==(const PictureKey&) const = default;
    };
    void DrawFrame(QPainter& painter, const QRect& frame, const QRect& textDirty, bool drawBar);
    QImage m_picture;
    PictureKey m_pictureKey;
    QZScrollBar::Look m_pictureBarLook{};

    QZString m_family{kDefaultFont};
    int m_size = kDefaultSize;
    std::shared_ptr<const ZebFont> m_font;
    float m_ascent = 0;
    float m_descent = 0;
    int m_lineHeight = 0;
    int m_style = 0;
    bool m_metricsValid = false;
    QZColor m_color{255, 0, 0, 0};
    QZColor m_bgColor{0, 255, 255, 255};
    bool m_editable = true;
    bool m_scrollbarWanted = true;
    bool m_secure = false;
    int m_columns = -1;
    int m_lines = -1;
    int m_effectiveLines = -1;
    std::unique_ptr<QZScrollBar> m_scrollBar;
    bool m_scrollBarVisible = false;
    bool m_caretShown = false;
    QZRef<CaretAnimation> m_caret;
    bool m_keyRejected = false;
    std::unique_ptr<QZCapsLockBalloon> m_capsLockWarning;
    int m_lastKeyCode = 0;
    char16_t m_lastCharacter = 0;
    bool m_hasKeyFocus = false;
    bool m_textPressed = false;
    bool m_scrollBarPressed = false;
    unsigned m_repeatTimerId;
    QZWindow* m_repeatTimerWindow = nullptr;
    ZebTextEdit m_edit;
};
