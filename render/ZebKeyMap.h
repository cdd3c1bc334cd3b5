#pragma once
// Widget scripts see keys as Windows virtual-key codes and typed characters as UTF-16 code units,
// delivered as a key-down, one character message per code unit, and a key-up. This is the one map
// from Qt's key events to that form. X11 reports a held key as release and press pairs flagged as
// auto-repeat; those become repeated key-downs (with their characters) and no key-ups, as scripts
// expect from a held key.
#include <Qt>
#include <vector>

class QKeyEvent;

struct ZebKeyMessage {
    enum class Kind { KeyDown, Char, KeyUp };
    Kind kind = Kind::KeyDown;
    int keyCode = 0;          // virtual-key code of KeyDown and KeyUp; 0 for Char
    char16_t character = 0;   // the code unit of Char; 0 otherwise
    bool autoRepeat = false;  // a key-down or character produced by holding the key
    // Keys pressed with Alt (and without Control) and F10 are the system's (menus), not the window's:
    // the window ignores them, as it never sees system key messages.
    bool system = false;
    // The Qt key and the modifiers held, for editors that match the platform's key bindings.
    int qtKey = 0;
    Qt::KeyboardModifiers modifiers;
};

// The virtual-key code of a Qt key (0 when there is none). Keypad keys are told apart by
// Qt::KeypadModifier. nativeScanCode, when not 0, is the X11 key code; it names the key by its place
// on the keyboard for keys whose Qt code is a character of another script (scripts then see the code
// of the key at that place on a US keyboard, as with the platform's own layouts).
int ZebVirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers, unsigned nativeScanCode = 0);

// The messages one Qt key event stands for, in order (empty for an auto-repeat release).
std::vector<ZebKeyMessage> ZebTranslateKeyEvent(const QKeyEvent& event);
