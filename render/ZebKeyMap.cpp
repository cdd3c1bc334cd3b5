/*
 * Turns Qt key events into key-down, key-up and character messages with the virtual-key codes
 * scripts know. ZebTranslateKeyEvent() builds the messages and gets the code from
 * ZebVirtualKeyFromQt(), which tries the keypad, then the letter, digit and function-key ranges,
 * then a table of named keys, and last the key's physical place. The keypad has to come first,
 * since its digits and operators share Qt keys with the main block. Nothing is remembered between
 * calls, and a key that no step knows gets code 0.
 */
#include "render/ZebKeyMap.h"

#include <QKeyEvent>
#include <QString>
#include <array>
#include <utility>

namespace {

// Virtual-key codes scripts know.
enum : int {
    // Letters and digits are missing here because their codes are their ASCII characters, written
    // as 'A' or '1' where needed.
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkClear = 0x0C,
    kVkReturn = 0x0D,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12,
    kVkPause = 0x13,
    kVkCapital = 0x14,
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkPrior = 0x21,
    kVkNext = 0x22,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkSelect = 0x29,
    kVkPrint = 0x2A,
    kVkExecute = 0x2B,
    kVkSnapshot = 0x2C,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
    kVkHelp = 0x2F,
    kVkLWin = 0x5B,
    kVkApps = 0x5D,
    kVkSleep = 0x5F,
    kVkNumpad0 = 0x60,
    kVkMultiply = 0x6A,
    kVkAdd = 0x6B,
    kVkSubtract = 0x6D,
    kVkDecimal = 0x6E,
    kVkDivide = 0x6F,
    // The function keys follow one another from here, so a code is this one plus the distance from
    // F1: F24 is 0x70 + 23 = 0x87.
    kVkF1 = 0x70,
    kVkF10 = 0x79,
    kVkNumLock = 0x90,
    kVkScroll = 0x91,
    kVkBrowserBack = 0xA6,
    kVkBrowserForward = 0xA7,
    kVkBrowserRefresh = 0xA8,
    kVkBrowserStop = 0xA9,
    kVkBrowserSearch = 0xAA,
    kVkBrowserFavorites = 0xAB,
    kVkBrowserHome = 0xAC,
    kVkVolumeMute = 0xAD,
    kVkVolumeDown = 0xAE,
    kVkVolumeUp = 0xAF,
    kVkMediaNext = 0xB0,
    kVkMediaPrev = 0xB1,
    kVkMediaStop = 0xB2,
    kVkMediaPlayPause = 0xB3,
    kVkLaunchMail = 0xB4,
    kVkLaunchMedia = 0xB5,
    kVkLaunchApp1 = 0xB6,
    kVkLaunchApp2 = 0xB7,
    kVkOem1 = 0xBA,
    kVkOemPlus = 0xBB,
    kVkOemComma = 0xBC,
    kVkOemMinus = 0xBD,
    kVkOemPeriod = 0xBE,
    kVkOem2 = 0xBF,
    kVkOem3 = 0xC0,
    kVkOem4 = 0xDB,
    kVkOem5 = 0xDC,
    kVkOem6 = 0xDD,
    kVkOem7 = 0xDE,
    kVkOem102 = 0xE2,
};

// Searched from the top with the first match winning, so a second entry for the same Qt key would
// have no effect. Several Qt keys may share a code: Tab and Backtab both give 0x09.
constexpr std::pair<int, int> kNamedKeys[] = {
    {Qt::Key_Backspace, kVkBack},
    {Qt::Key_Tab, kVkTab},
    {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Clear, kVkClear},
    {Qt::Key_Return, kVkReturn},
    {Qt::Key_Enter, kVkReturn},
    {Qt::Key_Shift, kVkShift},
    {Qt::Key_Control, kVkControl},
    {Qt::Key_Alt, kVkMenu},
    {Qt::Key_AltGr, kVkMenu},
    {Qt::Key_Pause, kVkPause},
    {Qt::Key_CapsLock, kVkCapital},
    {Qt::Key_Escape, kVkEscape},
    {Qt::Key_Space, kVkSpace},
    {Qt::Key_PageUp, kVkPrior},
    {Qt::Key_PageDown, kVkNext},
    {Qt::Key_End, kVkEnd},
    {Qt::Key_Home, kVkHome},
    {Qt::Key_Left, kVkLeft},
    {Qt::Key_Up, kVkUp},
    {Qt::Key_Right, kVkRight},
    {Qt::Key_Down, kVkDown},
    {Qt::Key_Select, kVkSelect},
    {Qt::Key_Printer, kVkPrint},
    {Qt::Key_Execute, kVkExecute},
    {Qt::Key_Print, kVkSnapshot},
    {Qt::Key_SysReq, kVkSnapshot},
    {Qt::Key_Insert, kVkInsert},
    {Qt::Key_Delete, kVkDelete},
    {Qt::Key_Help, kVkHelp},
    {Qt::Key_Meta, kVkLWin},
    {Qt::Key_Super_L, kVkLWin},
    {Qt::Key_Super_R, kVkLWin + 1},
    {Qt::Key_Menu, kVkApps},
    {Qt::Key_Sleep, kVkSleep},
    {Qt::Key_NumLock, kVkNumLock},
    {Qt::Key_ScrollLock, kVkScroll},
    {Qt::Key_Back, kVkBrowserBack},
    {Qt::Key_Forward, kVkBrowserForward},
    {Qt::Key_Refresh, kVkBrowserRefresh},
    {Qt::Key_Stop, kVkBrowserStop},
    {Qt::Key_Search, kVkBrowserSearch},
    {Qt::Key_Favorites, kVkBrowserFavorites},
    {Qt::Key_HomePage, kVkBrowserHome},
    {Qt::Key_VolumeMute, kVkVolumeMute},
    {Qt::Key_VolumeDown, kVkVolumeDown},
    {Qt::Key_VolumeUp, kVkVolumeUp},
    {Qt::Key_MediaNext, kVkMediaNext},
    {Qt::Key_MediaPrevious, kVkMediaPrev},
    {Qt::Key_MediaStop, kVkMediaStop},
    {Qt::Key_MediaPlay, kVkMediaPlayPause},
    {Qt::Key_MediaTogglePlayPause, kVkMediaPlayPause},
    {Qt::Key_LaunchMail, kVkLaunchMail},
    {Qt::Key_LaunchMedia, kVkLaunchMedia},
    {Qt::Key_Launch0, kVkLaunchApp1},
    {Qt::Key_Launch1, kVkLaunchApp2},
    // Punctuation by the key that carries it on a US keyboard, shifted or not.
    {Qt::Key_Semicolon, kVkOem1},
    {Qt::Key_Colon, kVkOem1},
    {Qt::Key_Equal, kVkOemPlus},
    {Qt::Key_Plus, kVkOemPlus},
    {Qt::Key_Comma, kVkOemComma},
    {Qt::Key_Less, kVkOemComma},
    {Qt::Key_Minus, kVkOemMinus},
    {Qt::Key_Underscore, kVkOemMinus},
    {Qt::Key_Period, kVkOemPeriod},
    {Qt::Key_Greater, kVkOemPeriod},
    {Qt::Key_Slash, kVkOem2},
    {Qt::Key_Question, kVkOem2},
    {Qt::Key_QuoteLeft, kVkOem3},
    {Qt::Key_AsciiTilde, kVkOem3},
    {Qt::Key_BracketLeft, kVkOem4},
    {Qt::Key_BraceLeft, kVkOem4},
    {Qt::Key_Backslash, kVkOem5},
    {Qt::Key_Bar, kVkOem5},
    {Qt::Key_BracketRight, kVkOem6},
    {Qt::Key_BraceRight, kVkOem6},
    {Qt::Key_Apostrophe, kVkOem7},
    {Qt::Key_QuoteDbl, kVkOem7},
    // Shifted digits of a US keyboard.
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// Keys of the keypad that have codes of their own.
int KeypadKey(int qtKey) {
    // Keypad 7 gives 0x60 + 7 = 0x67, while the 7 of the main row gives 0x37.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kVkNumpad0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
        case Qt::Key_Asterisk:
            return kVkMultiply;
        case Qt::Key_Plus:
            return kVkAdd;
        case Qt::Key_Minus:
            return kVkSubtract;
        case Qt::Key_Period:
        // The keyboard layout decides whether the keypad's decimal key types a point or a comma;
        // the code is the same.
        case Qt::Key_Comma:
            return kVkDecimal;
        case Qt::Key_Slash:
            return kVkDivide;
        default:
            // Not a failure: the caller goes on to the later steps, where keypad Enter, for one,
            // is found as kVkReturn.
            return 0;
    }
}

// The US-keyboard code of the key at an X11 key code (evdev code + 8) of the main block.
int KeyAtPlace(unsigned x11KeyCode) {
    // Indexed by evdev code, so an entry added or dropped in the middle shifts every key after it.
    // The zeros include keys such as Escape, Tab and Enter, which normally have been found by
    // their Qt key already.
    static constexpr std::array<int, 54> kByEvdev = {
        0,          0,       '1',     '2',         '3',
        '4',        '5',     '6',  // 0-7
        '7',        '8',     '9',     '0',         kVkOemMinus,
        kVkOemPlus, 0,       0,  // 8-15
        'Q',        'W',     'E',     'R',         'T',
        'Y',        'U',     'I',  // 16-23
        'O',        'P',     kVkOem4, kVkOem6,     0,
        0,          'A',     'S',  // 24-31
        'D',        'F',     'G',     'H',         'J',
        'K',        'L',     kVkOem1,  // 32-39
        kVkOem7,    kVkOem3, 0,       kVkOem5,     'Z',
        'X',        'C',     'V',  // 40-47
        'B',        'N',     'M',     kVkOemComma, kVkOemPeriod,
        kVkOem2,  // 48-53
    };
    // The subtraction below is unsigned and would wrap for smaller codes. An event without a
    // native scan code carries 0 and ends here too.
    if (x11KeyCode < 8) return 0;
    const unsigned evdev = x11KeyCode - 8;
    // X11 code 24 is evdev 16 and gives 'Q', whatever character the layout puts on that key.
    if (evdev < kByEvdev.size()) return kByEvdev[evdev];
    // The extra key beside the left Shift on ISO keyboards, which lies beyond the end of the
    // table.
    if (evdev == 86) return kVkOem102;
    return 0;
}

}  // namespace

int ZebVirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers, unsigned nativeScanCode) {
    if (modifiers & Qt::KeypadModifier) {
        if (int code = KeypadKey(qtKey)) return code;
    }
    // Qt names a letter key the same with and without Shift, so both cases give the capital's
    // code.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return kVkF1 + (qtKey - Qt::Key_F1);
    for (const auto& [qt, vk] : kNamedKeys) {
        if (qt == qtKey) return vk;
    }
    // Reached by characters of other layouts, such as Cyrillic letters: the key in the place of Q
    // then still gives 'Q'.
    return KeyAtPlace(nativeScanCode);
}

// The key message comes first, then the characters it types. A key with code 0 still gets its
// message, so its text is not lost.
std::vector<ZebKeyMessage> ZebTranslateKeyEvent(const QKeyEvent& event) {
    std::vector<ZebKeyMessage> messages;
    const bool press = event.type() == QEvent::KeyPress;
    // X11 reports a held key as release-press pairs; the releases are not real.
    if (!press && event.isAutoRepeat()) return messages;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const int key = event.key();
    const int code = ZebVirtualKeyFromQt(key, modifiers, event.nativeScanCode());
    // Alt together with Control is not a system key, so a combination that types text still yields
    // its characters.
    const bool altOnly = (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier);
    // Alt is also checked as the key itself, because its own press arrives before the modifier is
    // reported.
    const bool system = altOnly || key == Qt::Key_Alt || key == Qt::Key_F10;

    ZebKeyMessage keyMessage;
    keyMessage.kind = press ? ZebKeyMessage::Kind::KeyDown : ZebKeyMessage::Kind::KeyUp;
    keyMessage.keyCode = code;
    keyMessage.autoRepeat = press && event.isAutoRepeat();
    keyMessage.system = system;
    keyMessage.qtKey = key;
    keyMessage.modifiers = modifiers;
    messages.push_back(keyMessage);
    // Releases type nothing, and neither do system keys: Alt+A gives a key message without a
    // character.
    if (!press || system) return messages;

    // Delete types nothing on the platform scripts were written for, although X11 gives it a DEL.
    if (key == Qt::Key_Delete) return messages;
    const QString text = event.text();
    // One message for each UTF-16 unit: U+1F600 gives 0xD83D and then 0xDE00, and the receiver has
    // to join them. Empty text, as from an arrow key, adds none.
    for (QChar unit : text) {
        ZebKeyMessage character;
        character.kind = ZebKeyMessage::Kind::Char;
        character.character = unit.unicode();
        character.autoRepeat = keyMessage.autoRepeat;
        character.modifiers = modifiers;
        messages.push_back(character);
    }
    return messages;
}
