#pragma once
// Hot-key texts: key names such as "F8", "PageUp" or "A", optionally after modifier words and a "+"
// or "-" ('Control+Shift+F8', 'ctrl-alt-a'), turned into a Windows virtual-key code with modifier
// flags and back. Codes are Windows virtual-key numbers everywhere in the engine (scripts see them);
// the system backend maps them to the keys of the desktop.
//
// Modifiers come in two bit forms: the texts and the system registration use the kZebHotKey* flags
// (Alt 1, Control 2, Shift 4); the hot-key control of the preference panes and the stored Lumivane
// modifiers use the control's bits (kZebHotKeyF*: Shift 1, Control 2, Alt 4). Every crossing between
// the two goes through the conversions below.
#include <cstdint>
#include <span>

#include "core/QZString.h"
#include "platform/ZebHotKeyBackend.h"

// Bits of the hot-key control (HOTKEYF_*).
enum : std::uint32_t {
    kZebHotKeyFShift = 1,
    kZebHotKeyFControl = 2,
    kZebHotKeyFAlt = 4,
};

// Flags of a key-name table row.
enum : std::uint32_t {
    kZebKeyNameParsable = 0x001,   // accepted as a key name when parsing
    kZebKeyNameCharacter = 0x100,  // a character key: its display name is its code, not its name
};

struct ZebKeyNameRow {
    std::uint32_t code;
    const char* name;
    std::uint32_t flags;
};

// The 85 rows of the key-name table, in table order (the first row of a code names it).
std::span<const ZebKeyNameRow> ZebKeyNameTable();

// Searches the lower-cased text for "control", "ctrl" or "command" (Control), "option" or "alt" (Alt)
// and "shift" (Shift); each group counts once in *modifierCount when given.
std::uint32_t ZebParseHotKeyModifiers(const QZString& text, int* modifierCount = nullptr);

// The part after the last "+" (else after the last "-") when not empty, else the whole text: the
// first parsable table row of that name (without case), else the code of its first character.
std::uint32_t ZebKeyNameToVirtualKey(const QZString& text);

// The United States layout's key code of a character; other characters give their own value.
std::uint32_t ZebCharToVirtualKey(char32_t character);

// Splits at the last "+", else the last "-": key code from the part after, flags from the part
// before. Without a separator the flags are 0 and the code is the whole text's code when bare keys
// are accepted, else 0.
void ZebParseHotKey(const QZString& text, std::uint32_t& code, std::uint32_t& flags, bool acceptBareKey);

// The name of the first table row with the code (0x0D "Return", 0x08 "Backspace"); empty when none.
QZString ZebKeyName(std::uint32_t code);
// The name of the first row with the code that is not a character key, else the code as "%#0x".
QZString ZebKeyDisplayName(std::uint32_t code);

// Builds the text of a hot key: "Control" when flags hold Control (else text stays as passed,
// normally empty), then "Alt" and "Shift", each after a "+" when text is not empty; then, when text
// is not empty or always is set, "+" (only after other text) and the key's name.
void ZebFormatHotKey(std::uint32_t code, std::uint32_t flags, QZString& text, bool always);

// Between the two modifier bit forms; bits of neither modifier are dropped.
std::uint32_t ZebHotKeyFlagsToControlBits(std::uint32_t flags);
std::uint32_t ZebControlBitsToHotKeyFlags(std::uint32_t controlBits);
