#pragma once
// ZebTextEdit: the editing core of a text area. Plain text in paragraphs with one caret and
// selection; the keys, mouse gestures, clipboard, undo and redo of a text field; secure (bullet)
// display; word wrapping at the view's width, or one line that scrolls sideways; and the scroll
// position that keeps the caret in view. It draws into any painter and knows nothing of windows or
// elements: the text area feeds it input in the coordinates of its text rectangle (the viewport) and
// hears back through its client.
//
// Text: paragraphs are separated by CR (U+000D) in what it answers, and by CR, LF or CR LF in what it
// is given. Positions count UTF-16 code units, one for each paragraph break, so a position names the
// same place as in the text a script reads. Nothing of a text set is dropped; only what the user
// pastes or drops into a one-line field has its line breaks turned into blanks.
//
// Secure mode shows one bullet (U+25CF) per code unit and moves the caret over the bullets (so word
// moves learn nothing of the text); the text never reaches the clipboard or the X selection.
// Thread: the user-interface thread.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTextCursor>
#include <Qt>
#include <memory>

class QPainter;
class QTextDocument;
class ZebTextEditLayout;

class ZebTextEdit {
public:
    class Client {
    public:
        virtual ~Client() = default;
        // Something shown changed: the text, the selection, the scroll position or the layout.
        virtual void OnTextEditNeedsDisplay() = 0;
        // The caret moved or the selection changed (also by an edit); empty: a caret, no selection.
        virtual void OnTextEditSelectionChanged(bool empty) = 0;
    };

    struct ScrollInfo {
        int minimum = 0;
        int maximum = 0;  // the largest position
        int page = 0;
        int position = 0;
    };

    static constexpr char16_t kBullet = 0x25CF;
    static constexpr char16_t kParagraphBreak = u'\r';
    // Tab stops every half inch.
    static constexpr int kTabStopPixels = 48;

    explicit ZebTextEdit(Client& client);
    ~ZebTextEdit();
    ZebTextEdit(const ZebTextEdit&) = delete;
    ZebTextEdit& operator=(const ZebTextEdit&) = delete;

    // --- Text ---
    QString GetText() const;
    // Replaces the text; the caret goes to its end and the undo history is cleared.
    void SetText(const QString& text);
    // The number of positions after the first (the text's length with one per paragraph break).
    int GetLength() const;

    // --- Selection ---
    int GetAnchor() const { return m_cursor.anchor(); }
    int GetPosition() const { return m_cursor.position(); }
    int GetSelectionStart() const { return m_cursor.selectionStart(); }
    int GetSelectionEnd() const { return m_cursor.selectionEnd(); }
    bool HasSelection() const { return m_cursor.hasSelection(); }
    // Selects from start (the anchor) to end (the caret); an end below 0 or past the text means the
    // end of the text, a start below 0 puts the caret at the end. Answers the selection's end.
    int Select(int start, int end);
    QString GetSelectedText() const;
    // Replaces the selection (or inserts at the caret). Not undoable: the undo history is cleared, as
    // older steps would no longer fit the text. Answers the code units inserted.
    int ReplaceSelection(const QString& text, bool undoable);

    // --- Modes and appearance (each lays the text out again when it changes it) ---
    void SetFont(const QFont& font, int lineHeight, qreal ascent);
    void SetTextColor(const QColor& color);
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetSecure(bool secure);
    bool IsSecure() const { return m_bullets != nullptr; }
    void SetMultiLine(bool multiLine);
    bool IsMultiLine() const { return m_multiLine; }
    // The selection shows only while the field has the keyboard.
    void SetFocus(bool focus);
    // The text rectangle; multi-line text wraps at its width.
    void SetViewportSize(QSize size);
    QSize GetViewportSize() const { return m_viewport; }

    // --- Input ---
    // A key pressed: moves, selections, deletions and the clipboard and undo commands. True when it
    // was one of them (also when read-only or secure mode refused it).
    bool KeyDown(int qtKey, Qt::KeyboardModifiers modifiers);
    // A typed code unit: inserts it (a surrogate pair once both halves arrived), or erases for
    // Backspace, starts a paragraph for Enter (multi-line only); other control codes, and units typed
    // with Control (but not AltGr's Control and Alt), do nothing.
    void Character(char16_t unit, Qt::KeyboardModifiers modifiers);
    // The mouse in viewport coordinates; clicks counts the presses of a multi-click (2: a word).
    void MousePress(QPoint point, Qt::KeyboardModifiers modifiers, int clicks);
    void MouseMove(QPoint point);
    void MouseRelease(QPoint point);
    bool IsMouseSelecting() const { return m_mouseSelecting; }
    // The X primary selection pasted where the middle button went down.
    void PasteSelectionAt(QPoint point);
    // Text dropped at a point; it ends up selected.
    bool AcceptsDrop() const { return !m_readOnly; }
    void DropText(QPoint point, const QString& text);

    void SelectAll();
    void Copy();
    void Cut();
    void Paste();
    void Undo();
    void Redo();

    // --- Scrolling, in pixels ---
    ScrollInfo GetVerticalScroll() const;
    void SetVerticalScroll(int position);
    void ScrollLines(int lines);
    int GetHorizontalScroll() const { return m_scrollX; }
    int GetContentHeight() const;
    int GetLineHeight() const;

    // The caret: one pixel wide, as high as its line, in viewport coordinates.
    QRect GetCaretRect() const;
    // The position under a point of the viewport.
    int PositionAt(QPoint point) const;
    // Scrolls so that the caret shows.
    void EnsureCaretVisible();
    // Draws the visible text with the viewport's top-left at the painter's origin, clipped to the
    // viewport, or to a part of it.
    void Draw(QPainter& painter) const { Draw(painter, QRect(QPoint(0, 0), m_viewport)); }
    void Draw(QPainter& painter, const QRect& clip) const;
    // The part of the viewport that looks different since the last call (empty: nothing), for a
    // view that keeps the drawn text and draws only what changed.
    QRect TakeChangedRect();

    // What the editing keys do (the bindings are in the implementation).
    enum class Command;

private:
    class ChangeScope;

    QTextDocument& DisplayDocument() const;
    ZebTextEditLayout& DisplayLayout() const;
    QTextCursor NavigationCursor() const;
    // Bullets stand one for each code unit, so a move over them or a point on them can fall between
    // the halves of a surrogate pair of the text, where nothing may be typed or erased: such a
    // position goes past the pair, forward or back.
    int OffSurrogatePair(int position, bool forward) const;
    void ApplyNavigation(const QTextCursor& navigation);
    void Move(QTextCursor::MoveOperation operation, bool extend);
    void MoveHorizontally(QTextCursor::MoveOperation operation, bool extend);
    void MovePage(int direction, bool extend);
    void Run(Command command, bool extend);
    void InsertTyped(const QString& text);
    void InsertUserText(const QString& text);
    void DeleteWord(QTextCursor::MoveOperation operation);
    QString ForClipboard(const QString& selected) const;
    void OfferPrimarySelection();
    void ClampScroll();
    void RebuildBullets();
    void MirrorToBullets(int position, int removed, int added);
    void ConfigureDocument(QTextDocument& document, ZebTextEditLayout& layout) const;
    void SelectWordsTo(int position);

    Client& m_client;
    std::unique_ptr<QTextDocument> m_document;
    ZebTextEditLayout* m_layout;  // owned by m_document
    std::unique_ptr<QTextDocument> m_bullets;
    ZebTextEditLayout* m_bulletLayout = nullptr;  // owned by m_bullets
    QTextCursor m_cursor;
    QFont m_font;
    int m_lineHeight = 1;
    qreal m_ascent = 0;
    QColor m_color = Qt::black;
    bool m_readOnly = false;
    bool m_multiLine = true;
    bool m_focus = false;
    QSize m_viewport;
    int m_scrollX = 0;
    int m_scrollY = 0;
    char16_t m_pendingHighSurrogate = 0;
    bool m_mouseSelecting = false;
    bool m_selectingWords = false;
    int m_wordStart = 0;
    int m_wordEnd = 0;
    bool m_settingText = false;
    int m_changeCount = 0;  // edits of the text, whether undoable or not
    bool m_redrawAll = true;
    int m_scopeDepth = 0;
};
