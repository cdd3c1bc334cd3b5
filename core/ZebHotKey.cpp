/*
 * Turns hot-key texts into key codes with modifier flags, and back. Parsing splits the text at one
 * separator, looks the key part up in a fixed table and falls back to a character-to-key mapping;
 * the modifier part is searched for known words. Naming walks the same table by code, so the order
 * of its rows decides which name a code gets. There is no mutable state, so the functions can be
 * called in any order.
 */
#include "core/ZebHotKey.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

// Character keys parse by name, but the display name passes over them.
constexpr std::uint32_t kChar = kZebKeyNameCharacter | kZebKeyNameParsable;

// Lookups stop at the first match, so the order of rows that share a code matters: "Backspace" and
// "Delete" both parse to 0x08, yet 0x08 is named "Backspace" because that row comes first. A row
// without the parsable bit only gives a code its name.
constexpr std::array<ZebKeyNameRow, 85> kKeyNames = {{
    {0x26, "UpArrow", 0},     {0x28, "DownArrow", 0},
    {0x25, "LeftArrow", 0},   {0x27, "RightArrow", 0},
    {0x70, "F1", 1},          {0x71, "F2", 1},
    {0x72, "F3", 1},          {0x73, "F4", 1},
    {0x74, "F5", 1},          {0x75, "F6", 1},
    {0x76, "F7", 1},          {0x77, "F8", 1},
    {0x78, "F9", 1},          {0x79, "F10", 1},
    {0x7A, "F11", 1},         {0x7B, "F12", 1},
    {0x7C, "F13", 1},         {0x7D, "F14", 1},
    {0x7E, "F15", 1},         {0x7F, "F16", 1},
    {0x2D, "Insert", 0},      {0x2E, "ForwardDelete", 1},
    {0x24, "Home", 1},        {0x23, "End", 1},
    {0x21, "PageUp", 1},      {0x22, "PageDown", 1},
    {0x2F, "Help", 1},        {0x0C, "Clear", 0},
    {0x2C, "PrintScreen", 0}, {0x91, "ScrollLock", 0},
    {0x13, "Pause", 0},       {0x0D, "Return", 0},
    {0x0D, "Enter", 0},       {0x08, "Backspace", 1},
    {0x08, "Delete", 1},      {0x20, "Space", 1},
    {0x09, "Tab", 1},         {0x1B, "Escape", 1},
    {0x30, "0", kChar},       {0x31, "1", kChar},
    {0x32, "2", kChar},       {0x33, "3", kChar},
    {0x34, "4", kChar},       {0x35, "5", kChar},
    {0x36, "6", kChar},       {0x37, "7", kChar},
    {0x38, "8", kChar},       {0x39, "9", kChar},
    {0x41, "A", kChar},       {0x42, "B", kChar},
    {0x43, "C", kChar},       {0x44, "D", kChar},
    {0x45, "E", kChar},       {0x46, "F", kChar},
    {0x47, "G", kChar},       {0x48, "H", kChar},
    {0x49, "I", kChar},       {0x4A, "J", kChar},
    {0x4B, "K", kChar},       {0x4C, "L", kChar},
    {0x4D, "M", kChar},       {0x4E, "N", kChar},
    {0x4F, "O", kChar},       {0x50, "P", kChar},
    {0x51, "Q", kChar},       {0x52, "R", kChar},
    {0x53, "S", kChar},       {0x54, "T", kChar},
    {0x55, "U", kChar},       {0x56, "V", kChar},
    {0x57, "W", kChar},       {0x58, "X", kChar},
    {0x59, "Y", kChar},       {0x5A, "Z", kChar},
    {0xC0, "~", kChar},       {0xBC, ",", kChar},
    {0xBE, ".", kChar},       {0xBD, "-", kChar},
    {0xBB, "+", kChar},       {0xBF, "/", kChar},
    {0xBA, ";", kChar},       {0xDB, "[", kChar},
    {0xDC, "\\", kChar},      {0xDD, "]", kChar},
    {0xDE, "'", kChar},
}};

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only A to Z, so other bytes must match exactly and the locale plays no part.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// Index of the character at which a hot-key text splits into modifiers and key: the last "+", else
// the last "-"; -1 when there is neither.
int SeparatorIndex(const QZString& text) {
    // A "+" wins wherever it stands, so that "-" can be the key: "Control+-" splits at the "+" and
    // leaves "-".
    const int plus = text.ReverseFind(U'+');
    return plus >= 0 ? plus : text.ReverseFind(U'-');
}

}  // namespace

std::span<const ZebKeyNameRow> ZebKeyNameTable() { return kKeyNames; }

std::uint32_t ZebParseHotKeyModifiers(const QZString& text, int* modifierCount) {
    QZString lower(text);
    lower.MakeLower();
    std::uint32_t flags = 0;
    int count = 0;
    // These are substring searches, so neither the order of the words nor what separates them
    // matters: "ctrl-alt" gives 2 | 1 = 3 and a count of 2.
    if (lower.Contains("control") || lower.Contains("ctrl") || lower.Contains("command")) {
        flags |= kZebHotKeyControl;
        ++count;
    }
    if (lower.Contains("option") || lower.Contains("alt")) {
        flags |= kZebHotKeyAlt;
        ++count;
    }
    if (lower.Contains("shift")) {
        flags |= kZebHotKeyShift;
        ++count;
    }
    if (modifierCount) *modifierCount = count;
    return flags;
}

std::uint32_t ZebKeyNameToVirtualKey(const QZString& text) {
    QZString name = text;
    const int separator = SeparatorIndex(text);
    if (separator >= 0) {
        QZString after = text.Mid(separator + 1);
        // A text that ends in its separator keeps its whole form, which lets a lone "+" or "-" be
        // found as a key name (0xBB and 0xBD).
        if (!after.IsEmpty()) name = after;
    }
    for (const ZebKeyNameRow& row : kKeyNames) {
        if ((row.flags & kZebKeyNameParsable) && EqualsNoCase(row.name, name.ToStringView())) return row.code;
    }
    // Reached when no parsable row has the name: "!" goes on to the character mapping and gives
    // 0x31, the key of "1". The empty test guards GetAt(0).
    return name.IsEmpty() ? 0 : ZebCharToVirtualKey(name.GetAt(0));
}

std::uint32_t ZebCharToVirtualKey(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - U'a' + 0x41;
    if (c >= U'A' && c <= U'Z') return c;
    if (c >= U'0' && c <= U'9') return c;
    // The shifted symbols of the digit row, from 0 to 9.
    constexpr std::u32string_view kShiftedDigits = U")!@#$%^&*(";
    // The position in the string is the digit: "%" is at index 5 and gives 0x35, the code of "5".
    if (const size_t at = kShiftedDigits.find(c); at != std::u32string_view::npos) {
        return 0x30 + static_cast<std::uint32_t>(at);
    }
    // Both symbols of a key share its code, so "=" and "+" each give 0xBB.
    switch (c) {
        case U';':
        case U':':
            return 0xBA;
        case U'=':
        case U'+':
            return 0xBB;
        case U',':
        case U'<':
            return 0xBC;
        case U'-':
        case U'_':
            return 0xBD;
        case U'.':
        case U'>':
            return 0xBE;
        case U'/':
        case U'?':
            return 0xBF;
        case U'`':
        case U'~':
            return 0xC0;
        case U'[':
        case U'{':
            return 0xDB;
        case U'\\':
        case U'|':
            return 0xDC;
        case U']':
        case U'}':
            return 0xDD;
        case U'\'':
        case U'"':
            return 0xDE;
        default:
            return static_cast<std::uint32_t>(c);
    }
}

void ZebParseHotKey(const QZString& text, std::uint32_t& code, std::uint32_t& flags, bool acceptBareKey) {
    const int separator = SeparatorIndex(text);
    if (separator < 0) {
        flags = 0;
        code = acceptBareKey ? ZebKeyNameToVirtualKey(text) : 0;
        return;
    }
    // For "ctrl-alt-a" the separator is at index 8: "a" gives code 0x41 and "ctrl-alt" gives flags
    // 3.
    code = ZebKeyNameToVirtualKey(text.Mid(separator + 1));
    flags = ZebParseHotKeyModifiers(text.Mid(0, separator));
}

QZString ZebKeyName(std::uint32_t code) {
    for (const ZebKeyNameRow& row : kKeyNames) {
        if (row.code == code) return QZString(row.name);
    }
    return QZString();
}

QZString ZebKeyDisplayName(std::uint32_t code) {
    for (const ZebKeyNameRow& row : kKeyNames) {
        // Skipping character rows makes 0x77 show as "F8" but 0x41 as "0x41", although ZebKeyName
        // gives "A" for it.
        if (row.code == code && !(row.flags & kZebKeyNameCharacter)) return QZString(row.name);
    }
    return QZString::Format("%#0x", code);
}

void ZebFormatHotKey(std::uint32_t code, std::uint32_t flags, QZString& text, bool always) {
    auto append = [&text](const char* word) {
        if (!text.IsEmpty()) text += QZString("+");
        text += QZString(word);
    };
    // This assigns where the later words append, so text passed in is lost when Control is set but
    // kept in front otherwise. Code 0x77 with flags 6 gives "Control+Shift+F8".
    if (flags & kZebHotKeyControl) text = "Control";
    if (flags & kZebHotKeyAlt) append("Alt");
    if (flags & kZebHotKeyShift) append("Shift");
    // With no modifiers and an empty text, a bare key is written only when always is set.
    if (!text.IsEmpty() || always) {
        if (!text.IsEmpty()) text += QZString("+");
        text += ZebKeyName(code);
    }
}

// Alt and Shift trade values between the forms while Control is 2 in both, so Alt with Control
// goes from 3 to 6; copying the number unchanged would turn Alt into Shift.
std::uint32_t ZebHotKeyFlagsToControlBits(std::uint32_t flags) {
    std::uint32_t bits = 0;
    if (flags & kZebHotKeyAlt) bits |= kZebHotKeyFAlt;
    if (flags & kZebHotKeyControl) bits |= kZebHotKeyFControl;
    if (flags & kZebHotKeyShift) bits |= kZebHotKeyFShift;
    return bits;
}

// The inverse mapping: 6 becomes 3 again.
std::uint32_t ZebControlBitsToHotKeyFlags(std::uint32_t controlBits) {
    std::uint32_t flags = 0;
    if (controlBits & kZebHotKeyFAlt) flags |= kZebHotKeyAlt;
    if (controlBits & kZebHotKeyFControl) flags |= kZebHotKeyControl;
    if (controlBits & kZebHotKeyFShift) flags |= kZebHotKeyShift;
    return flags;
}
