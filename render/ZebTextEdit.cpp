/*
 * Edits plain text held in a QTextDocument and tells a client when to draw it again. Keys,
 * characters, mouse and clipboard act on one cursor in that document, and a ChangeScope around an
 * operation compares the state before and after to notify once. In secure mode a second document
 * of bullets, equal in length and paragraph breaks, is laid out and drawn instead, so a position
 * means the same place in both. Moves run on the displayed document and are then carried back to
 * the real cursor.
 */
#include "render/ZebTextEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "render/ZebTextEditLayout.h"

// The moves, Left to PageDown, honour the extend flag given to Run; the commands from SelectAll on
// ignore it. Backspace has no entry because it arrives as the character \b in Character.
enum class ZebTextEdit::Command {
    Left,
    Right,
    WordLeft,
    WordRight,
    Up,
    Down,
    LineStart,
    LineEnd,
    DocumentStart,
    DocumentEnd,
    PageUp,
    PageDown,
    SelectAll,
    Copy,
    Cut,
    Paste,
    Undo,
    Redo,
    Delete,
    DeleteWordBack,
    DeleteWordForward,
};

namespace {

using Command = ZebTextEdit::Command;

// Ties a Qt standard key to a command; extend keeps the anchor, so the move selects.
struct StandardBinding {
    QKeySequence::StandardKey key;
    Command command;
    bool extend;
};

// The platform's usual keys for each command.
constexpr StandardBinding kStandardBindings[] = {
    {QKeySequence::MoveToNextChar, Command::Right, false},
    {QKeySequence::MoveToPreviousChar, Command::Left, false},
    {QKeySequence::SelectNextChar, Command::Right, true},
    {QKeySequence::SelectPreviousChar, Command::Left, true},
    {QKeySequence::MoveToNextWord, Command::WordRight, false},
    {QKeySequence::MoveToPreviousWord, Command::WordLeft, false},
    {QKeySequence::SelectNextWord, Command::WordRight, true},
    {QKeySequence::SelectPreviousWord, Command::WordLeft, true},
    {QKeySequence::MoveToNextLine, Command::Down, false},
    {QKeySequence::MoveToPreviousLine, Command::Up, false},
    {QKeySequence::SelectNextLine, Command::Down, true},
    {QKeySequence::SelectPreviousLine, Command::Up, true},
    {QKeySequence::MoveToStartOfLine, Command::LineStart, false},
    {QKeySequence::MoveToEndOfLine, Command::LineEnd, false},
    {QKeySequence::SelectStartOfLine, Command::LineStart, true},
    {QKeySequence::SelectEndOfLine, Command::LineEnd, true},
    {QKeySequence::MoveToStartOfDocument, Command::DocumentStart, false},
    {QKeySequence::MoveToEndOfDocument, Command::DocumentEnd, false},
    {QKeySequence::SelectStartOfDocument, Command::DocumentStart, true},
    {QKeySequence::SelectEndOfDocument, Command::DocumentEnd, true},
    {QKeySequence::MoveToNextPage, Command::PageDown, false},
    {QKeySequence::MoveToPreviousPage, Command::PageUp, false},
    {QKeySequence::SelectNextPage, Command::PageDown, true},
    {QKeySequence::SelectPreviousPage, Command::PageUp, true},
    {QKeySequence::SelectAll, Command::SelectAll, false},
    {QKeySequence::Copy, Command::Copy, false},
    {QKeySequence::Cut, Command::Cut, false},
    {QKeySequence::Paste, Command::Paste, false},
    {QKeySequence::Undo, Command::Undo, false},
    {QKeySequence::Redo, Command::Redo, false},
    {QKeySequence::Delete, Command::Delete, false},
    {QKeySequence::DeleteStartOfWord, Command::DeleteWordBack, false},
    {QKeySequence::DeleteEndOfWord, Command::DeleteWordForward, false},
};

// A key with the exact modifiers that must be held. There is no extend flag, since these commands
// have no selecting form.
struct FixedBinding {
    int key;
    Qt::KeyboardModifiers modifiers;
    Command command;
};

// The keys of the desktop widgets were written for, which hold whatever the platform binds: a user
// of a widget expects Control+Y to redo also where the platform only knows Control+Shift+Z.
const FixedBinding kFixedBindings[] = {
    {Qt::Key_Y, Qt::ControlModifier, Command::Redo},      {Qt::Key_Z, Qt::ControlModifier, Command::Undo},
    {Qt::Key_Insert, Qt::ControlModifier, Command::Copy}, {Qt::Key_Insert, Qt::ShiftModifier, Command::Paste},
    {Qt::Key_Delete, Qt::ShiftModifier, Command::Cut},
};

// Counts the line separator too, which NormalizeBreaks leaves in place: a one-line field turns it
// into a blank, while a multi-line one keeps it inside its paragraph.
bool IsLineBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// CR LF, CR and LF (and the Unicode paragraph separator) as the one break the document splits at.
QString NormalizeBreaks(const QString& text) {
    // For example "a\r\nb\rc" becomes "a\nb\nc": the LF of a CR LF pair is stepped over, so the
    // pair gives one break.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            out += u'\n';
        } else if (c == QChar::ParagraphSeparator) {
            out += u'\n';
        } else {
            out += c;
        }
    }
    return out;
}

// What a one-line field makes of pasted or dropped text: every line break a blank.
QString OnOneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Skips the LF while c still holds the CR, so "a\r\nb" becomes "a b" with a single blank.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        out += IsLineBreak(c) ? QChar(u' ') : c;
    }
    return out;
}

// Null when there is no application object; callers test for that before use.
QClipboard* Clipboard() { return qGuiApp != nullptr ? QGuiApplication::clipboard() : nullptr; }

}  // namespace

// Notices what an operation changed and tells the client once, when the outermost scope ends.
class ZebTextEdit::ChangeScope {
public:
    // Takes the snapshot that the destructor compares with. It must be made before the operation
    // touches the text, cursor or scroll offsets. In nested scopes the outermost one's snapshot
    // and byUser flag decide.
    ChangeScope(ZebTextEdit& edit, bool byUser)
        : m_edit(edit),
          m_byUser(byUser),
          m_hadSelection(edit.HasSelection()),
          m_anchor(edit.GetAnchor()),
          m_position(edit.GetPosition()),
          m_changes(edit.m_changeCount),
          m_scrollX(edit.m_scrollX),
          m_scrollY(edit.m_scrollY) {
        ++m_edit.m_scopeDepth;
    }
    ~ChangeScope() {
        // The depth is back at 0 before the client is called, so an edit made from within a client
        // callback opens an outermost scope of its own and is reported too.
        if (--m_edit.m_scopeDepth > 0) return;
        // Clamped before the comparison, so a scroll past the end counts as no change: with a
        // maximum of 200, going from 200 to 220 ends at 200 and nothing is reported.
        m_edit.ClampScroll();
        const bool textChanged = m_edit.m_changeCount != m_changes;
        const bool selectionChanged = m_edit.GetAnchor() != m_anchor || m_edit.GetPosition() != m_position;
        const bool scrolled = m_edit.m_scrollX != m_scrollX || m_edit.m_scrollY != m_scrollY;
        // While the mouse is selecting, the offer waits for MouseRelease, which makes it once for
        // the finished selection.
        if (selectionChanged && m_byUser && !m_edit.m_mouseSelecting) m_edit.OfferPrimarySelection();
        // Moved text, and a selection that changed, are drawn again as a whole.
        if (scrolled || (selectionChanged && (m_hadSelection || m_edit.HasSelection())))
            m_edit.m_redrawAll = true;
        if (textChanged || selectionChanged || scrolled) m_edit.m_client.OnTextEditNeedsDisplay();
        // The argument is true when no selection is left. A text change is reported here even if
        // the caret kept its position, as after a forward delete.
        if (textChanged || selectionChanged)
            m_edit.m_client.OnTextEditSelectionChanged(!m_edit.HasSelection());
    }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    ZebTextEdit& m_edit;
    bool m_byUser;
    bool m_hadSelection;
    int m_anchor;
    int m_position;
    int m_changes;
    int m_scrollX;
    int m_scrollY;
};

ZebTextEdit::ZebTextEdit(Client& client) : m_client(client), m_document(std::make_unique<QTextDocument>()) {
    // The layout has to be in place before ConfigureDocument, which sets the line height and wrap
    // width on it.
    m_layout = ZebTextEditLayout::Install(*m_document);
    ConfigureDocument(*m_document, *m_layout);
    m_cursor = QTextCursor(m_document.get());
    // Counts changes for ChangeScope and keeps the bullets in step, whether an edit came from the
    // cursor, undo or redo. The document is also the context object, so the connection ends with
    // it.
    QObject::connect(m_document.get(), &QTextDocument::contentsChange, m_document.get(),
                     [this](int position, int removed, int added) {
                         ++m_changeCount;
                         // SetText replaces the whole content and rebuilds the bullets itself
                         // afterwards, so mirroring is skipped meanwhile.
                         if (m_bullets != nullptr && !m_settingText)
                             MirrorToBullets(position, removed, added);
                     });
}

ZebTextEdit::~ZebTextEdit() = default;

void ZebTextEdit::ConfigureDocument(QTextDocument& document, ZebTextEditLayout& layout) const {
    document.setDocumentMargin(0);
    // Undo belongs to the text alone. The bullets follow its changes, and a history of their own
    // could take them out of step.
    document.setUndoRedoEnabled(&document == m_document.get());
    QTextOption option = document.defaultTextOption();
    option.setTabStopDistance(kTabStopPixels);
    document.setDefaultTextOption(option);
    document.setDefaultFont(m_font);
    layout.SetLineHeight(m_lineHeight, m_ascent);
    // A one-line field passes 0 as its wrap width, here and in SetMultiLine.
    layout.SetWrapWidth(m_multiLine ? m_viewport.width() : 0);
}

QTextDocument& ZebTextEdit::DisplayDocument() const { return m_bullets ? *m_bullets : *m_document; }

// Questions of geometry (hits, the caret, heights and widths) go to this layout, while questions
// about the text itself go to m_document.
ZebTextEditLayout& ZebTextEdit::DisplayLayout() const { return m_bullets ? *m_bulletLayout : *m_layout; }

// --- Text ---

QString ZebTextEdit::GetText() const {
    QString text;
    text.reserve(GetLength());
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        // One break stands between two paragraphs and none after the last, so the result has
        // GetLength code units: "ab" and "cd" give 2 + 1 + 2 = 5.
        if (block != m_document->begin()) text += kParagraphBreak;
        text += block.text();
    }
    return text;
}

void ZebTextEdit::SetText(const QString& text) {
    ChangeScope scope(*this, false);
    m_settingText = true;
    // Qt resets the undo history here, so a user cannot undo back to the earlier text.
    m_document->setPlainText(NormalizeBreaks(text));
    m_settingText = false;
    if (m_bullets) RebuildBullets();
    // A first half of a surrogate pair typed into the old text must not join a second half typed
    // into the new one.
    m_pendingHighSurrogate = 0;
    m_cursor.movePosition(QTextCursor::End);
    EnsureCaretVisible();
}

// Qt counts the closing separator of the last paragraph too: an empty document has a
// characterCount of 1 and a length of 0.
int ZebTextEdit::GetLength() const { return std::max(m_document->characterCount() - 1, 0); }

// --- Selection ---

int ZebTextEdit::Select(int start, int end) {
    // With a length of 5, Select(-1, 3) puts the caret at 5, Select(2, -1) selects 2 to 5, and
    // Select(4, 1) selects the same text as Select(1, 4) but leaves the caret at 1.
    ChangeScope scope(*this, false);
    const int length = GetLength();
    if (start < 0) {
        m_cursor.setPosition(length);
    } else {
        if (end < 0 || end > length) end = length;
        m_cursor.setPosition(std::min(start, length));
        m_cursor.setPosition(end, QTextCursor::KeepAnchor);
    }
    EnsureCaretVisible();
    return GetSelectionEnd();
}

QString ZebTextEdit::GetSelectedText() const {
    QString text = m_cursor.selectedText();
    // Qt separates paragraphs in selected text with U+2029; they become the same break character
    // that GetText uses.
    text.replace(QChar::ParagraphSeparator, QChar(kParagraphBreak));
    return text;
}

int ZebTextEdit::ReplaceSelection(const QString& text, bool undoable) {
    ChangeScope scope(*this, false);
    const QString inserted = NormalizeBreaks(text);
    // Switching undo off also clears the history built up so far, so after a replacement that is
    // not undoable the earlier edits cannot be undone either.
    if (!undoable) m_document->setUndoRedoEnabled(false);
    m_cursor.insertText(inserted);
    if (!undoable) m_document->setUndoRedoEnabled(true);
    EnsureCaretVisible();
    // Counts what went in after the breaks were normalised: "a\r\nb" returns 3.
    return static_cast<int>(inserted.size());
}

// --- Modes ---

void ZebTextEdit::SetFont(const QFont& font, int lineHeight, qreal ascent) {
    ChangeScope scope(*this, false);
    m_font = font;
    // At least 1, since paging, line scrolling and the caret rectangle all use it as a step or
    // height.
    m_lineHeight = std::max(lineHeight, 1);
    m_ascent = ascent;
    auto apply = [this](QTextDocument& document, ZebTextEditLayout& layout) {
        layout.SetLineHeight(m_lineHeight, m_ascent);
        document.setDefaultFont(m_font);
    };
    apply(*m_document, *m_layout);
    if (m_bullets) apply(*m_bullets, *m_bulletLayout);
    // The scope looks at the text, selection and scroll offsets, so a new font has to ask for the
    // redraw itself. The other mode setters do the same.
    m_redrawAll = true;
    m_client.OnTextEditNeedsDisplay();
}

void ZebTextEdit::SetTextColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    m_redrawAll = true;
    m_client.OnTextEditNeedsDisplay();
}

void ZebTextEdit::SetSecure(bool secure) {
    if (secure == IsSecure()) return;
    ChangeScope scope(*this, false);
    if (secure) {
        m_bullets = std::make_unique<QTextDocument>();
        m_bulletLayout = ZebTextEditLayout::Install(*m_bullets);
        ConfigureDocument(*m_bullets, *m_bulletLayout);
        RebuildBullets();
    } else {
        // Cleared along with its document, because other methods test this pointer for null before
        // they use it.
        m_bulletLayout = nullptr;
        m_bullets.reset();
    }
    m_redrawAll = true;
    m_client.OnTextEditNeedsDisplay();
}

void ZebTextEdit::SetMultiLine(bool multiLine) {
    if (multiLine == m_multiLine) return;
    ChangeScope scope(*this, false);
    m_multiLine = multiLine;
    const int wrap = m_multiLine ? m_viewport.width() : 0;
    m_layout->SetWrapWidth(wrap);
    if (m_bulletLayout != nullptr) m_bulletLayout->SetWrapWidth(wrap);
    // Wrapped text does not scroll sideways.
    if (m_multiLine) m_scrollX = 0;
    EnsureCaretVisible();
    m_redrawAll = true;
    m_client.OnTextEditNeedsDisplay();
}

void ZebTextEdit::SetFocus(bool focus) {
    if (focus == m_focus) return;
    m_focus = focus;
    // The highlight is drawn only while focused, so without a selection a change of focus changes
    // nothing drawn here.
    if (!HasSelection()) return;
    m_redrawAll = true;
    m_client.OnTextEditNeedsDisplay();
}

void ZebTextEdit::SetViewportSize(QSize size) {
    if (size == m_viewport) return;
    ChangeScope scope(*this, false);
    m_viewport = size;
    if (m_multiLine) {
        // A width of nothing would break after every character; such a field shows nothing anyway.
        const int wrap = std::max(m_viewport.width(), 1);
        m_layout->SetWrapWidth(wrap);
        if (m_bulletLayout != nullptr) m_bulletLayout->SetWrapWidth(wrap);
    }
    m_redrawAll = true;
    m_client.OnTextEditNeedsDisplay();
}

// --- Secure display ---

void ZebTextEdit::RebuildBullets() {
    QString shown;
    shown.reserve(GetLength());
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (block != m_document->begin()) shown += u'\n';
        // One bullet per UTF-16 unit, which keeps positions equal in both documents;
        // block.length() includes the paragraph's separator, hence the minus 1.
        shown += QString(block.length() - 1, QChar(kBullet));
    }
    m_bullets->setPlainText(shown);
}

// Repeats one change of the text in the bullets. Typing a character at the end of "abc" reports
// position 3, removed 0, added 1, so one bullet goes in at 3. A report that does not fit the
// bullets, or lengths that differ afterwards, lead to a full rebuild.
void ZebTextEdit::MirrorToBullets(int position, int removed, int added) {
    const int shownLength = m_bullets->characterCount() - 1;
    if (position < 0 || removed < 0 || added < 0 || position + removed > shownLength) {
        RebuildBullets();
        return;
    }
    QString shown;
    shown.reserve(added);
    // The text already holds the change here, so the added characters are read from their new
    // places; a paragraph break stays a break.
    for (int i = position; i < position + added; ++i)
        shown += m_document->characterAt(i) == QChar::ParagraphSeparator ? QChar(u'\n') : QChar(kBullet);
    QTextCursor cursor(m_bullets.get());
    cursor.setPosition(position);
    cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
    cursor.insertText(shown);
    if (m_bullets->characterCount() != m_document->characterCount()) RebuildBullets();
}

// --- Moves ---

QTextCursor ZebTextEdit::NavigationCursor() const {
    if (!m_bullets) return m_cursor;
    QTextCursor navigation(m_bullets.get());
    navigation.setPosition(m_cursor.anchor());
    navigation.setPosition(m_cursor.position(), QTextCursor::KeepAnchor);
    // Comes last, because placing a cursor recalculates the column that repeated Up and Down moves
    // aim for.
    navigation.setVerticalMovementX(m_cursor.verticalMovementX());
    return navigation;
}

// A pair shows as two bullets, so a move or hit there can land between its halves. With "a"
// followed by one pair the length is 3, and position 2 is such a place: it becomes 3 going forward
// and 1 going back. Without bullets the position is returned unchanged.
int ZebTextEdit::OffSurrogatePair(int position, bool forward) const {
    if (!m_bullets || position <= 0 || position >= GetLength()) return position;
    if (!m_document->characterAt(position - 1).isHighSurrogate() ||
        !m_document->characterAt(position).isLowSurrogate())
        return position;
    return forward ? position + 1 : position - 1;
}

void ZebTextEdit::ApplyNavigation(const QTextCursor& navigation) {
    if (!m_bullets) {
        m_cursor = navigation;
        return;
    }
    const int x = navigation.verticalMovementX();
    const bool collapsed = navigation.anchor() == navigation.position();
    // The direction is judged from the old caret, so a step into a pair carries on across it
    // instead of returning to where it began.
    const int position = OffSurrogatePair(navigation.position(), navigation.position() > m_cursor.position());
    // A plain move takes the anchor along to the corrected position; an extending one keeps the
    // anchor it had.
    m_cursor.setPosition(collapsed ? position : navigation.anchor());
    m_cursor.setPosition(position, QTextCursor::KeepAnchor);
    // Restores the column that the two calls above replaced with one from the hidden text.
    m_cursor.setVerticalMovementX(x);
}

void ZebTextEdit::Move(QTextCursor::MoveOperation operation, bool extend) {
    QTextCursor navigation = NavigationCursor();
    navigation.movePosition(operation, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    ApplyNavigation(navigation);
}

void ZebTextEdit::MoveHorizontally(QTextCursor::MoveOperation operation, bool extend) {
    // An arrow without Shift ends a selection at its side rather than moving on from the caret.
    if (!extend && HasSelection() && (operation == QTextCursor::Left || operation == QTextCursor::Right)) {
        m_cursor.setPosition(operation == QTextCursor::Left ? GetSelectionStart() : GetSelectionEnd());
        return;
    }
    Move(operation, extend);
}

void ZebTextEdit::MovePage(int direction, bool extend) {
    QTextCursor navigation = NavigationCursor();
    // Taken before m_scrollY changes, since the rectangle is relative to the scrolled view.
    const QRect caret = GetCaretRect();
    int x = navigation.verticalMovementX();
    // No column is being kept yet, so the caret's own x in the content becomes the one to aim for.
    if (x < 0) x = caret.x() + m_scrollX;
    const int page = std::max(m_viewport.height(), m_lineHeight);
    const int contentHeight = GetContentHeight();
    // Aims at the middle of a line one page away. With a page of 100, lines of 20, no scroll and
    // the caret at y 40, paging down gives 40 + 10 + 100 = 150, the line at 140; the view scrolls
    // by 100 too, so the caret shows at y 40 again. Near either end the clamp picks the first or
    // last line.
    const int targetY = std::clamp(caret.y() + m_scrollY + m_lineHeight / 2 + direction * page, 0,
                                   std::max(contentHeight - 1, 0));
    m_scrollY += direction * page;
    ClampScroll();
    const int position = DisplayLayout().hitTest(QPointF(x, targetY), Qt::FuzzyHit);
    navigation.setPosition(std::max(position, 0), extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    navigation.setVerticalMovementX(x);
    ApplyNavigation(navigation);
}

// --- Keys ---

bool ZebTextEdit::KeyDown(int qtKey, Qt::KeyboardModifiers modifiers) {
    const QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
    for (const StandardBinding& binding : kStandardBindings) {
        if (event.matches(binding.key)) {
            Run(binding.command, binding.extend);
            return true;
        }
    }
    // The keypad and group-switch flags say where a key or its symbol came from, and would spoil
    // the exact comparison below.
    const Qt::KeyboardModifiers held = modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    for (const FixedBinding& binding : kFixedBindings) {
        if (binding.key == qtKey && binding.modifiers == held) {
            Run(binding.command, false);
            return true;
        }
    }
    return false;
}

// Runs a command as the user's own action. The moves and deletions share the EnsureCaretVisible at
// the end. SelectAll, Cut, Paste, Undo and Redo return early because they see to it themselves,
// and Copy because it leaves the view where it is.
void ZebTextEdit::Run(Command command, bool extend) {
    ChangeScope scope(*this, true);
    m_pendingHighSurrogate = 0;
    switch (command) {
        case Command::Left:
            MoveHorizontally(QTextCursor::Left, extend);
            break;
        case Command::Right:
            MoveHorizontally(QTextCursor::Right, extend);
            break;
        case Command::WordLeft:
            Move(QTextCursor::WordLeft, extend);
            break;
        case Command::WordRight:
            Move(QTextCursor::WordRight, extend);
            break;
        case Command::Up:
            Move(QTextCursor::Up, extend);
            break;
        case Command::Down:
            Move(QTextCursor::Down, extend);
            break;
        case Command::LineStart:
            Move(QTextCursor::StartOfLine, extend);
            break;
        case Command::LineEnd:
            Move(QTextCursor::EndOfLine, extend);
            break;
        case Command::DocumentStart:
            Move(QTextCursor::Start, extend);
            break;
        case Command::DocumentEnd:
            Move(QTextCursor::End, extend);
            break;
        case Command::PageUp:
            MovePage(-1, extend);
            break;
        case Command::PageDown:
            MovePage(1, extend);
            break;
        case Command::SelectAll:
            SelectAll();
            return;
        case Command::Copy:
            Copy();
            return;
        case Command::Cut:
            Cut();
            return;
        case Command::Paste:
            Paste();
            return;
        case Command::Undo:
            Undo();
            return;
        case Command::Redo:
            Redo();
            return;
        case Command::Delete:
            if (m_readOnly) return;
            if (HasSelection()) {
                m_cursor.removeSelectedText();
            } else {
                m_cursor.deleteChar();
            }
            break;
        case Command::DeleteWordBack:
            DeleteWord(QTextCursor::PreviousWord);
            break;
        case Command::DeleteWordForward:
            DeleteWord(QTextCursor::NextWord);
            break;
    }
    EnsureCaretVisible();
}

void ZebTextEdit::DeleteWord(QTextCursor::MoveOperation operation) {
    if (m_readOnly) return;
    // With a selection, that alone goes. Otherwise the move selects up to the word boundary: in
    // "one two" with the caret at 4, PreviousWord selects "one " and leaves "two". In secure mode
    // the boundaries are those of the bullets, not of the words behind them.
    if (!HasSelection()) Move(operation, true);
    m_cursor.removeSelectedText();
}

void ZebTextEdit::Character(char16_t unit, Qt::KeyboardModifiers modifiers) {
    if (m_readOnly) return;
    // Control together with Alt is how AltGr can be reported, and AltGr types ordinary characters,
    // so that combination is let through.
    const bool control = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    // A character beyond U+FFFF arrives in two calls. For U+1F600 the unit D83D is held back here,
    // then DE00 takes it and both are inserted as one edit; inserting half a pair would leave
    // broken text.
    if (QChar::isHighSurrogate(unit)) {
        m_pendingHighSurrogate = control ? 0 : unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        const char16_t high = std::exchange(m_pendingHighSurrogate, 0);
        const QChar pair[] = {QChar(high), QChar(unit)};
        // A second half with no first half waiting is dropped.
        if (high != 0) InsertTyped(QString(pair, 2));
        return;
    }
    m_pendingHighSurrogate = 0;
    // Control combinations are commands for KeyDown; here even a \b or \r does nothing while
    // Control is held.
    if (control) return;
    ChangeScope scope(*this, true);
    switch (unit) {
        case u'\b':
            if (HasSelection()) {
                m_cursor.removeSelectedText();
            } else {
                m_cursor.deletePreviousChar();
            }
            EnsureCaretVisible();
            return;
        case u'\r':
        case u'\n':
            // In a one-line field Enter changes nothing and is left to whoever passes the keys on.
            if (!m_multiLine) return;
            m_cursor.insertBlock();
            EnsureCaretVisible();
            return;
        case u'\t':
            InsertTyped(QStringLiteral("\t"));
            return;
        default:
            // Control characters other than those handled above, such as Escape (0x1B), and DEL
            // insert nothing.
            if (unit < 0x20 || unit == 0x7F) return;
            InsertTyped(QString(QChar(unit)));
            return;
    }
}

void ZebTextEdit::InsertTyped(const QString& text) {
    // Nested when called from the switch in Character, but the outermost scope when a surrogate
    // pair is inserted, so it is needed here too.
    ChangeScope scope(*this, true);
    m_cursor.insertText(text);
    EnsureCaretVisible();
}

// Shared by paste, primary-selection paste and drop. The caller checks for read-only and holds the
// ChangeScope.
void ZebTextEdit::InsertUserText(const QString& text) {
    m_cursor.insertText(m_multiLine ? NormalizeBreaks(text) : OnOneLine(text));
    EnsureCaretVisible();
}

// --- Mouse ---

int ZebTextEdit::PositionAt(QPoint point) const {
    const int position =
        DisplayLayout().hitTest(QPointF(point.x() + m_scrollX, point.y() + m_scrollY), Qt::FuzzyHit);
    // The point is relative to the view, so the scroll offsets are added before the hit test; the
    // result is kept within the text and off the middle of a pair.
    return OffSurrogatePair(std::clamp(position, 0, GetLength()), true);
}

void ZebTextEdit::MousePress(QPoint point, Qt::KeyboardModifiers modifiers, int clicks) {
    ChangeScope scope(*this, true);
    // Holds back the primary-selection offer while the button is down, beginning with the end of
    // this very scope.
    m_mouseSelecting = true;
    m_pendingHighSurrogate = 0;
    const int position = PositionAt(point);
    // A third click counts as a double click and selects the word again.
    m_selectingWords = clicks >= 2;
    if (m_selectingWords) {
        QTextCursor word(&DisplayDocument());
        word.setPosition(position);
        word.select(QTextCursor::WordUnderCursor);
        // Widens outward at both ends so that no pair is cut. The word is kept as the origin from
        // which SelectWordsTo extends.
        m_wordStart = OffSurrogatePair(word.selectionStart(), false);
        m_wordEnd = OffSurrogatePair(word.selectionEnd(), true);
        m_cursor.setPosition(m_wordStart);
        m_cursor.setPosition(m_wordEnd, QTextCursor::KeepAnchor);
    } else {
        m_cursor.setPosition(
            position, (modifiers & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    }
    EnsureCaretVisible();
}

// Extends a double-click selection by whole words without letting go of the first one. In "one two
// three" with "two" (4 to 7) clicked, dragging to 1 anchors at 7 and puts the caret at 0; dragging
// to 9 anchors at 4 and puts the caret at 13.
void ZebTextEdit::SelectWordsTo(int position) {
    QTextCursor word(&DisplayDocument());
    word.setPosition(position);
    word.select(QTextCursor::WordUnderCursor);
    if (position < m_wordStart) {
        m_cursor.setPosition(m_wordEnd);
        m_cursor.setPosition(OffSurrogatePair(word.selectionStart(), false), QTextCursor::KeepAnchor);
    } else {
        m_cursor.setPosition(m_wordStart);
        // The maximum keeps the first word whole when the pointer is still inside or just beside
        // it.
        m_cursor.setPosition(std::max(OffSurrogatePair(word.selectionEnd(), true), m_wordEnd),
                             QTextCursor::KeepAnchor);
    }
}

void ZebTextEdit::MouseMove(QPoint point) {
    if (!m_mouseSelecting) return;
    ChangeScope scope(*this, true);
    const int position = PositionAt(point);
    if (m_selectingWords) {
        SelectWordsTo(position);
    } else {
        m_cursor.setPosition(position, QTextCursor::KeepAnchor);
    }
    EnsureCaretVisible();
}

void ZebTextEdit::MouseRelease(QPoint point) {
    if (!m_mouseSelecting) return;
    // The last move runs while m_mouseSelecting is still set, so its scope makes no offer and the
    // one below is the only one.
    MouseMove(point);
    m_mouseSelecting = false;
    m_selectingWords = false;
    if (HasSelection()) OfferPrimarySelection();
}

void ZebTextEdit::PasteSelectionAt(QPoint point) {
    QClipboard* clipboard = Clipboard();
    if (m_readOnly || clipboard == nullptr || !clipboard->supportsSelection()) return;
    // Read before the caret moves, so an empty primary selection leaves the caret and the field's
    // own selection alone.
    const QString text = clipboard->text(QClipboard::Selection);
    if (text.isEmpty()) return;
    ChangeScope scope(*this, true);
    m_cursor.setPosition(PositionAt(point));
    InsertUserText(text);
}

void ZebTextEdit::DropText(QPoint point, const QString& text) {
    if (m_readOnly || text.isEmpty()) return;
    ChangeScope scope(*this, true);
    const int position = PositionAt(point);
    m_cursor.setPosition(position);
    InsertUserText(text);
    // The inserted text ends at the caret, so the drop is left selected: "xy" dropped at 3 selects
    // 3 to 5.
    const int end = m_cursor.position();
    m_cursor.setPosition(position);
    m_cursor.setPosition(end, QTextCursor::KeepAnchor);
}

// --- Commands ---

void ZebTextEdit::SelectAll() {
    ChangeScope scope(*this, true);
    m_cursor.setPosition(0);
    m_cursor.setPosition(GetLength(), QTextCursor::KeepAnchor);
    EnsureCaretVisible();
}

// Other programs get plain line feeds, where GetSelectedText uses the field's own paragraph break.
QString ZebTextEdit::ForClipboard(const QString& selected) const {
    QString text = selected;
    text.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    return text;
}

void ZebTextEdit::Copy() {
    QClipboard* clipboard = Clipboard();
    // Hidden text does not reach the clipboard; Cut and OfferPrimarySelection refuse in secure
    // mode too.
    if (IsSecure() || !HasSelection() || clipboard == nullptr) return;
    clipboard->setText(ForClipboard(m_cursor.selectedText()));
}

void ZebTextEdit::Cut() {
    if (IsSecure() || m_readOnly || !HasSelection()) return;
    ChangeScope scope(*this, true);
    // Copied first, since removing the text also ends the selection that Copy reads.
    Copy();
    m_cursor.removeSelectedText();
    EnsureCaretVisible();
}

void ZebTextEdit::Paste() {
    QClipboard* clipboard = Clipboard();
    if (m_readOnly || clipboard == nullptr) return;
    const QString text = clipboard->text();
    if (text.isEmpty()) return;
    ChangeScope scope(*this, true);
    InsertUserText(text);
}

void ZebTextEdit::Undo() {
    if (m_readOnly) return;
    ChangeScope scope(*this, true);
    // Passing the cursor lets Qt put it where the undone change took place; EnsureCaretVisible
    // then scrolls there.
    m_document->undo(&m_cursor);
    EnsureCaretVisible();
}

void ZebTextEdit::Redo() {
    if (m_readOnly) return;
    ChangeScope scope(*this, true);
    m_document->redo(&m_cursor);
    EnsureCaretVisible();
}

void ZebTextEdit::OfferPrimarySelection() {
    QClipboard* clipboard = Clipboard();
    // Not every platform has a primary selection, and collapsing a selection leaves the last one
    // offered in place.
    if (IsSecure() || !HasSelection() || clipboard == nullptr || !clipboard->supportsSelection()) return;
    clipboard->setText(ForClipboard(m_cursor.selectedText()), QClipboard::Selection);
}

// --- Scrolling and the caret ---

int ZebTextEdit::GetContentHeight() const { return DisplayLayout().GetContentHeight(); }

int ZebTextEdit::GetLineHeight() const { return m_lineHeight; }

ZebTextEdit::ScrollInfo ZebTextEdit::GetVerticalScroll() const {
    ScrollInfo info;
    info.page = m_viewport.height();
    // The highest scroll position, not the content height: content of 300 in a view of 100 gives
    // 200, and content that fits gives 0.
    info.maximum = std::max(GetContentHeight() - info.page, 0);
    info.position = m_scrollY;
    return info;
}

void ZebTextEdit::SetVerticalScroll(int position) {
    ChangeScope scope(*this, false);
    // Stored unchecked; the end of the scope clamps it and reports a change.
    m_scrollY = position;
}

void ZebTextEdit::ScrollLines(int lines) { SetVerticalScroll(m_scrollY + lines * m_lineHeight); }

void ZebTextEdit::ClampScroll() {
    m_scrollY = std::clamp(m_scrollY, 0, std::max(GetContentHeight() - m_viewport.height(), 0));
    if (m_multiLine) {
        m_scrollX = 0;
    } else {
        const int widest = static_cast<int>(std::ceil(DisplayLayout().GetMaximumLineWidth())) + 1;
        m_scrollX = std::clamp(m_scrollX, 0, std::max(widest - m_viewport.width(), 0));
    }
}

QRect ZebTextEdit::GetCaretRect() const {
    const ZebTextEditLayout& layout = DisplayLayout();
    const int position = GetPosition();
    QTextBlock block;
    // The caret's position is looked up directly in the displayed layout, which works in secure
    // mode because positions match.
    const QTextLine line = layout.LineForPosition(position, &block);
    if (!line.isValid()) return QRect(-m_scrollX, -m_scrollY, 1, m_lineHeight);
    // Lines share one height, so a block at 40 with lines of 20 has its second line at 60; with a
    // scroll of 50 the caret shows at 10.
    const int top = layout.BlockTop(block) + line.lineNumber() * m_lineHeight;
    const int x = static_cast<int>(std::floor(line.cursorToX(position - block.position())));
    return QRect(x - m_scrollX, top - m_scrollY, 1, m_lineHeight);
}

void ZebTextEdit::EnsureCaretVisible() {
    // Back in content coordinates, so that the scroll offsets can be changed without moving the
    // rectangle they are compared with.
    const QRect caret = GetCaretRect().translated(m_scrollX, m_scrollY);
    const int height = m_viewport.height();
    // A caret line from 140 to 160 in an unscrolled view of 100 scrolls to 60. The top is checked
    // after the bottom, so in a view lower than a line the caret's top wins.
    if (caret.bottom() + 1 > m_scrollY + height) m_scrollY = caret.bottom() + 1 - height;
    if (caret.top() < m_scrollY) m_scrollY = caret.top();
    if (!m_multiLine) {
        const int width = m_viewport.width();
        // Puts the caret in the last visible column: x 120 in a width of 100 scrolls to 21, which
        // shows it at 99.
        if (caret.x() >= m_scrollX + width) m_scrollX = caret.x() - width + 1;
        if (caret.x() < m_scrollX) m_scrollX = caret.x();
    }
    ClampScroll();
}

// Hands over the area to draw again, in view coordinates, and forgets it, so a second call without
// changes in between returns an empty rectangle.
QRect ZebTextEdit::TakeChangedRect() {
    const QRect all(QPoint(0, 0), m_viewport);
    // Taken even when everything is drawn again, so that an old band does not turn up in the next
    // call.
    const auto [top, bottom] = DisplayLayout().TakeChangedBand();
    // Behind bullets the text's own changes show only through the bullets'.
    if (m_bullets) m_layout->TakeChangedBand();
    if (std::exchange(m_redrawAll, false)) return all;
    if (top >= bottom) return QRect();
    // Glyphs reach beyond their line (descenders, accents): the lines on either side are drawn too.
    const int from = std::max(top - m_lineHeight - m_scrollY, 0);
    // A bottom close to INT_MAX would overflow with a line added and means down to the view's
    // edge. Otherwise a band of 40 to 60 with lines of 20, unscrolled, grows to 20 to 80.
    const int to = bottom >= INT_MAX - m_lineHeight
                       ? m_viewport.height()
                       : std::min(bottom + m_lineHeight - m_scrollY, m_viewport.height());
    // The change lies outside the visible part.
    if (to <= from) return QRect();
    return QRect(0, from, m_viewport.width(), to - from);
}

void ZebTextEdit::Draw(QPainter& painter, const QRect& clip) const {
    const QRect area = clip & QRect(QPoint(0, 0), m_viewport);
    if (area.isEmpty()) return;
    QAbstractTextDocumentLayout::PaintContext context;
    // Keeps the layout from drawing a caret; GetCaretRect tells where one belongs.
    context.cursorPosition = -1;
    // The painter is moved by the scroll offsets below, so the layout needs its clip in content
    // coordinates.
    context.clip = QRectF(area.translated(m_scrollX, m_scrollY));
    context.palette.setColor(QPalette::Text, m_color);
    if (m_focus && HasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        // The selection has to be a cursor in the document being drawn, so it is set up anew there
        // with the same positions.
        selection.cursor = QTextCursor(&DisplayDocument());
        selection.cursor.setPosition(GetSelectionStart());
        selection.cursor.setPosition(GetSelectionEnd(), QTextCursor::KeepAnchor);
        const QPalette palette = qGuiApp != nullptr ? QGuiApplication::palette() : QPalette();
        selection.format.setBackground(palette.color(QPalette::Highlight));
        selection.format.setForeground(palette.color(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    painter.save();
    // Set before the translation, while area is still in view coordinates, and intersected so that
    // a clip the caller has set holds as well.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.translate(-m_scrollX, -m_scrollY);
    DisplayLayout().draw(&painter, context);
    painter.restore();
}
