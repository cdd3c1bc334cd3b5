// QZTextArea: keys and input methods, the mouse and the wheel, drops, key focus, the caret and the
// Caps Lock warning.
#include <QGuiApplication>
#include <QInputMethod>
#include <QMimeData>
#include <QStyleHints>

#include "core/ZebLocalizedString.h"
#include "render/QZCapsLockBalloon.h"
#include "render/QZTextArea.h"
#include "render/QZWindow.h"
#include "render/ZebCapsLockState.h"
#include "render/ZebEvent.h"
#include "render/ZebInputState.h"
#include "render/ZebKeyMap.h"

namespace {

// Names of the element events that TypeCharacter and OnKeyUp trigger.
struct EventNames {
    QZString keyPress{"onKeyPress"};
    QZString keyDown{"onKeyDown"};
    QZString keyUp{"onKeyUp"};
};

// The static is built on first use, so a keystroke reuses the same three strings instead of making
// new ones.
const EventNames& Names() {
    static const EventNames names;
    return names;
}

// The engine's modifier bit for Shift (ZebInputState::ModifierBits).
constexpr int kShiftBit = 0x8;
constexpr int kVkCapital = 0x14;
// Where the warning balloon points, from the area's bottom-left corner.
constexpr int kBalloonInset = 5;

// Qt's flash time covers a whole on-and-off cycle, while the caret animation needs the time
// between two toggles: 1000 ms gives 500. A flash time of 0 gives 0, for which StartCaretBlink
// adds no animation and the caret stays lit.
int CaretBlinkMs() {
    if (qGuiApp == nullptr) return QZTextArea::kDefaultBlinkMs;
    return QGuiApplication::styleHints()->cursorFlashTime() / 2;
}

// Asks the input method to query the area again, the caret rectangle included; InputMethodQuery
// gives the answers. Without an application object there is no input method to tell.
void UpdateInputMethod() {
    if (qGuiApp != nullptr) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

}  // namespace

// A read-only area still takes the mouse while its scroll bar shows, so that long text can be
// scrolled.
bool QZTextArea::WantsMouseEvents() const {
    return m_editable || (m_scrollBar != nullptr && m_scrollBarVisible);
}

bool QZTextArea::WantsDragEvents() const { return QZView::WantsDragEvents() || m_editable; }

// A fully transparent area is not hit, so clicks there do not reach an editor the user cannot see.
bool QZTextArea::HitTest(int x, int y) {
    return IsVisible() && GetOpacity() > 0 && GetFrame().contains(x, y);
}

// --- Mouse ---

bool QZTextArea::OnMouseDown(int x, int y) {
    QZWindow* window = GetWindow();
    if (window == nullptr) return false;
    const QPoint point(x, y);
    if (IsScrollBarVisible() && m_scrollBar->GetGeometry().contains(point)) {
        // A click on the bar gives the area the keyboard, as a click into the text does.
        window->SetKeyFocusView(this);
        // Handlers run by the focus change may leave the area without its bar, since
        // OnWindowChanged destroys it when the area leaves a window. The press still counts as
        // handled.
        if (m_scrollBar == nullptr) return true;
        // Set before Press, because OnRepeatTimer ends the repeat whenever it finds this flag
        // clear.
        m_scrollBarPressed = true;
        m_scrollBar->Press(point);
        return true;
    }
    if (!m_editable) return false;
    window->SetKeyFocusView(this);
    // From here OnMouseMove and OnMouseUp go to the editor, until the release, or until the loss
    // of key focus or of the window clears the flag.
    m_textPressed = true;
    const Qt::KeyboardModifiers modifiers =
        (ZebInputState::Get().ModifierBits() & kShiftBit) != 0 ? Qt::ShiftModifier : Qt::NoModifier;
    m_edit.MousePress(ToViewport(point), modifiers, ZebEvent::Current().GetClickCount());
    return true;
}

void QZTextArea::OnMouseMove(int x, int y) {
    const QPoint point(x, y);
    // Where the press began decides who gets the movement, not where the pointer is now, so a drag
    // that slips off the bar keeps scrolling. The bar takes window coordinates, the editor
    // viewport ones.
    if (m_scrollBarPressed) {
        if (m_scrollBar != nullptr) m_scrollBar->Move(point);
    } else if (m_textPressed) {
        m_edit.MouseMove(ToViewport(point));
    }
}

void QZTextArea::OnMouseUp(int x, int y) {
    if (m_scrollBarPressed) {
        m_scrollBarPressed = false;
        if (m_scrollBar != nullptr) m_scrollBar->Release();
    } else if (m_textPressed) {
        m_textPressed = false;
        m_edit.MouseRelease(ToViewport(QPoint(x, y)));
    }
}

bool QZTextArea::OnMiddleButtonDown(int x, int y) {
    QZWindow* window = GetWindow();
    if (window == nullptr || !m_editable) return false;
    window->SetKeyFocusView(this);
    m_edit.PasteSelectionAt(ToViewport(QPoint(x, y)));
    return true;
}

bool QZTextArea::UpdateCursor() {
    QZWindow* window = GetWindow();
    if (window == nullptr) return false;
    const QPoint point = ZebEvent::Current().GetWindowPoint();
    // The bar lies inside the area's frame, so it is tested before the text; it gets the arrow
    // even when the area is read-only.
    if (m_scrollBar != nullptr && m_scrollBarVisible && m_scrollBar->GetGeometry().contains(point)) {
        window->SetCursorShape(Qt::ArrowCursor);
        return true;
    }
    if (!m_editable) return false;
    window->SetCursorShape(Qt::IBeamCursor);
    return true;
}

bool QZTextArea::OnLineScroll(int lines) {
    m_edit.ScrollLines(lines);
    return true;
}

// --- Keys ---

bool QZTextArea::OnKeyDown(const ZebKeyMessage& message) {
    // The character and release handlers build their events from this code, so it is stored before
    // anything else happens.
    m_lastKeyCode = message.keyCode;
    m_edit.KeyDown(message.qtKey, message.modifiers);
    // The key only toggles the lock, so the lock's state is asked for rather than assumed from the
    // press.
    if (message.keyCode == kVkCapital && m_secure) {
        if (ZebIsCapsLockOn()) {
            ShowCapsLockWarning();
        } else {
            RemoveCapsLockWarning();
        }
    }
    return true;
}

bool QZTextArea::OnKeyPress(const ZebKeyMessage& message) {
    TypeCharacter(message.character, message.modifiers);
    return true;
}

void QZTextArea::TypeCharacter(char16_t character, Qt::KeyboardModifiers modifiers) {
    // The handlers triggered below may drop the last other reference to this view; the hold keeps
    // its members valid until the method returns.
    const QZRef<QZView> hold(this);
    QZWindow* const window = GetWindow();
    m_lastCharacter = character;
    // RejectKeyPress sets this from inside the "onKeyPress" handler. Without the reset, one
    // rejected character would block those typed after it.
    m_keyRejected = false;
    ZebEvent::Current() = ZebEvent(ZebEvent::kKeyPress, character, m_lastKeyCode);
    Trigger(Names().keyPress);
    RemoveCapsLockWarning();
    // The action removed the element (whose view this was) or took the area out of its window: the
    // key ends there.
    if (GetWindow() != window) return;
    // A rejected character is not inserted and gets no "onKeyDown" either.
    if (m_keyRejected) return;
    m_edit.Character(character, modifiers);
    ZebEvent::Current() = ZebEvent(ZebEvent::kKeyDown, character, m_lastKeyCode);
    Trigger(Names().keyDown);
}

bool QZTextArea::OnKeyUp(const ZebKeyMessage&) {
    ZebEvent::Current() = ZebEvent(ZebEvent::kKeyUp, m_lastCharacter, m_lastKeyCode);
    Trigger(Names().keyUp);
    return true;
}

bool QZTextArea::OnInputMethodCommit(const QString& text) {
    if (!m_editable) return false;
    // Composed text arrives as typed characters, each through the key handlers; no key made it.
    // Once an action has taken the keyboard away from the area, the rest goes nowhere.
    const QZRef<QZView> hold(this);
    m_lastKeyCode = 0;
    // The loop goes by UTF-16 units, so a character beyond the basic plane takes two passes:
    // U+1F600 arrives as 0xD83D and then 0xDE00.
    for (QChar unit : text) {
        if (!m_hasKeyFocus) break;
        TypeCharacter(unit.unicode(), Qt::NoModifier);
    }
    return true;
}

QVariant QZTextArea::InputMethodQuery(Qt::InputMethodQuery query) {
    switch (query) {
        case Qt::ImEnabled:
            return m_editable;
        case Qt::ImCursorRectangle:
            return QRectF(GetCaretRect());
        case Qt::ImHints:
            // In secure mode the hints ask the input method to hide the text, treat it as
            // sensitive and neither predict nor capitalize it.
            return static_cast<int>(m_secure ? Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                                   Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase
                                             : Qt::ImhNone);
        default:
            return QVariant();
    }
}

// --- Drag and drop: the element's drag events when it has actions for them, else a text drop ---

void QZTextArea::OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys, int x, int y, int& effect) {
    // The base class is named on purpose: it asks only whether the element has drag actions. The
    // override here is also true for an editable area, so calling it would keep plain text drops
    // from reaching the editor.
    if (QZView::WantsDragEvents()) {
        QZView::OnDragEnter(data, keys, x, y, effect);
    } else if (m_edit.AcceptsDrop() && data != nullptr && data->hasText()) {
        effect = kDropEffectCopy;
    }
}

void QZTextArea::OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys, int x, int y, int& effect) {
    if (QZView::WantsDragEvents()) {
        QZView::OnDragOver(data, keys, x, y, effect);
    } else if (m_edit.AcceptsDrop() && data != nullptr && data->hasText()) {
        effect = kDropEffectCopy;
    }
}

void QZTextArea::OnDragExit() {
    if (QZView::WantsDragEvents()) QZView::OnDragExit();
}

void QZTextArea::OnDragDrop(const QMimeData* data, Qt::KeyboardModifiers keys, int x, int y, int& effect) {
    if (QZView::WantsDragEvents()) {
        QZView::OnDragDrop(data, keys, x, y, effect);
    } else if (m_edit.AcceptsDrop() && data != nullptr && data->hasText()) {
        m_edit.DropText(ToViewport(QPoint(x, y)), data->text());
        effect = kDropEffectCopy;
    }
}

// --- Key focus and the caret ---

void QZTextArea::OnKeyFocusChanged(bool hasFocus) {
    if (hasFocus) {
        GainKeyFocus();
    } else {
        LoseKeyFocus();
    }
}

void QZTextArea::GainKeyFocus() {
    if (m_hasKeyFocus) return;
    m_hasKeyFocus = true;
    m_edit.SetFocus(true);
    // The caret shows only without a selection, the rule that OnTextEditSelectionChanged keeps up
    // afterwards.
    if (!m_edit.HasSelection()) StartCaretBlink();
    if (m_secure && ZebIsCapsLockOn()) ShowCapsLockWarning();
    UpdateInputMethod();
}

void QZTextArea::LoseKeyFocus() {
    if (!m_hasKeyFocus) return;
    // Cleared before the editor is told, so that a selection change it reports meanwhile cannot
    // start the caret again.
    m_hasKeyFocus = false;
    m_textPressed = false;
    m_edit.SetFocus(false);
    StopCaretBlink();
    RemoveCapsLockWarning();
    UpdateInputMethod();
}

void QZTextArea::StartCaretBlink() {
    m_caretShown = true;
    if (m_caret) {
        // The caret moved: it shows for a full period again.
        m_caret->Reschedule();
    } else if (QZWindow* window = GetWindow()) {
        const int interval = CaretBlinkMs();
        if (interval > 0) {
            m_caret = QZRef<CaretAnimation>::Make(static_cast<ZebBlinkingCaret&>(*this), interval);
            window->AddAnimation(m_caret.Get());
        }
    }
    SetNeedsDisplay(true);
}

void QZTextArea::StopCaretBlink() {
    if (m_caret) {
        // The window was given the animation too, so it is switched off and not merely released;
        // otherwise it could go on calling ToggleCaret.
        m_caret->SetActive(false);
        m_caret.Reset();
    }
    if (m_caretShown) {
        m_caretShown = false;
        SetNeedsDisplay(true);
    }
}

void QZTextArea::ToggleCaret() {
    m_caretShown = !m_caretShown;
    SetNeedsDisplay(true);
}

void QZTextArea::OnTextEditSelectionChanged(bool empty) {
    if (!m_hasKeyFocus) return;
    if (empty) {
        StartCaretBlink();
    } else {
        StopCaretBlink();
    }
}

// --- The Caps Lock warning ---

void QZTextArea::ShowCapsLockWarning() {
    QZWindow* window = GetWindow();
    // One balloon at a time: a repeated request leaves the present one where it is.
    if (m_capsLockWarning != nullptr || window == nullptr) return;
    m_capsLockWarning = std::make_unique<QZCapsLockBalloon>(ZebLocalizedString(kCapsLockTitle),
                                                            ZebLocalizedString(kCapsLockText));
    const QRect frame = GetFrame();
    // Window coordinates, to which the window's own origin is added below. A frame at (100, 50)
    // that is 40 high gives (105, 85).
    const QPoint corner(frame.left() + kBalloonInset, frame.top() + frame.height() - kBalloonInset);
    m_capsLockWarning->ShowAt(window->GetWindowRect().topLeft() + corner);
}

void QZTextArea::RemoveCapsLockWarning() { m_capsLockWarning.reset(); }

// The balloon is placed once, from the window's position at that moment, and would stay behind
// when the window moves.
void QZTextArea::OnWindowDragStart() { RemoveCapsLockWarning(); }

// --- Windows and timers ---

void QZTextArea::OnWindowChanged(QZWindow* previous) {
    RemoveCapsLockWarning();
    if (previous != nullptr) {
        // What belonged to the old window is taken down first. GetWindow() already answers the new
        // window here, which is why the repeat timer remembers its own.
        StopCaretBlink();
        StopScrollBarRepeat();
        DestroyScrollBar();
        m_hasKeyFocus = false;
        m_textPressed = false;
        m_edit.SetFocus(false);
    }
    if (GetWindow() != nullptr) {
        UpdateLayout();
        // The line count is -1 until the size has been computed, so the layout has to come before
        // this test. An area of one line gets no bar.
        if (m_effectiveLines > 1 && m_scrollbarWanted) CreateScrollBar();
    }
}

void QZTextArea::StartScrollBarRepeat(int intervalMs) {
    QZWindow* window = GetWindow();
    if (window == nullptr) return;
    window->SetTimerCallback(m_repeatTimerId, intervalMs, &QZTextArea::OnRepeatTimer, this);
    m_repeatTimerWindow = window;
}

void QZTextArea::StopScrollBarRepeat() {
    // The timer is killed in the window that started it, and the exchange makes a second call do
    // nothing.
    if (QZWindow* window = std::exchange(m_repeatTimerWindow, nullptr))
        window->KillTimerCallback(m_repeatTimerId);
}

void QZTextArea::OnRepeatTimer(unsigned, void* data) {
    auto* self = static_cast<QZTextArea*>(data);
    // A tick that finds no press on the bar, or no bar at all, ends the repeat.
    if (self->m_scrollBarPressed && self->m_scrollBar != nullptr) {
        self->m_scrollBar->Repeat();
    } else {
        self->StopScrollBarRepeat();
    }
}
