// Hot-key texts: parsing, key names, formatting and the two modifier bit forms.
#include "core/ZebHotKey.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// code and flags are the outputs the parser must give, and bare is passed on as its last argument.
// The two F8 rows show what bare decides: a key without modifiers gives 0x77 when it is true and 0
// when it is false.
struct ParseCase {
    const char* text;
    bool bare;
    std::uint32_t code;
    std::uint32_t flags;
};

TEST(ZebHotKeyTest, ParsesModifiersAndKeyNames) {
    const ParseCase cases[] = {
        {"Control+Shift+F8", false, 0x77, kZebHotKeyControl | kZebHotKeyShift},
        {"ctrl-alt-a", false, 0x41, kZebHotKeyControl | kZebHotKeyAlt},
        {"F8", true, 0x77, 0},
        {"F8", false, 0, 0},
        {"Control+UpArrow", false, 0x55, kZebHotKeyControl},  // arrows cannot be named: its "U"
        {"Shift+Return", false, 0x52, kZebHotKeyShift},       // nor Return: its "R"
        {"command+delete", false, 0x08, kZebHotKeyControl},   // "Delete" is Backspace's code
        {"Alt+ForwardDelete", false, 0x2E, kZebHotKeyAlt},
        {"option+shift+,", false, 0xBC, kZebHotKeyAlt | kZebHotKeyShift},
        {"Ctrl+-", false, 0xBD, kZebHotKeyControl},  // split at the "+", then "-" is the key
        {"Ctrl+:", false, 0xBA, kZebHotKeyControl},  // no row: the character's code
        {"Control+pageup", false, 0x21, kZebHotKeyControl},
        {"Control+", false, 0, kZebHotKeyControl},
        {"Space", true, 0x20, 0},
    };
    for (const ParseCase& c : cases) {
        // Both outputs start at 99, which no row expects, so a parser that leaves one of them
        // unwritten fails even in the rows that expect 0.
        std::uint32_t code = 99;
        std::uint32_t flags = 99;
        ZebParseHotKey(QZString(c.text), code, flags, c.bare);
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(flags, c.flags) << c.text;
    }
}

TEST(ZebHotKeyTest, ModifierWordsAreSubstringsEachCountedOnce) {
    int count = -1;
    // Both spellings of Control set the same bit and count once, so three words give a count of 2.
    EXPECT_EQ(ZebParseHotKeyModifiers(QZString("CONTROL ctrl Shift"), &count),
              kZebHotKeyControl | kZebHotKeyShift);
    EXPECT_EQ(count, 2);
    // Option stands for Alt and Command for Control, so with Shift all three bits are set, which
    // makes 7.
    EXPECT_EQ(ZebParseHotKeyModifiers(QZString("Option+Command+shift"), &count), 7u);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ZebParseHotKeyModifiers(QZString("special"), &count), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ZebParseHotKeyModifiers(QZString("")), 0u);
}

TEST(ZebHotKeyTest, CharactersGiveTheirUnitedStatesKeyCodes) {
    // A shifted character gives the code of the key it sits on: '~' and '`' share 0xC0, ':' and
    // ';' share 0xBA. Letters go to their capital's code in either case, and U+00E9 comes back as
    // its own value.
    const std::pair<char32_t, std::uint32_t> cases[] = {
        {U'a', 0x41}, {U'Z', 0x5A}, {U'7', 0x37},  {U')', 0x30},      {U'!', 0x31}, {U'@', 0x32},
        {U'(', 0x39}, {U';', 0xBA}, {U':', 0xBA},  {U'=', 0xBB},      {U'<', 0xBC}, {U'_', 0xBD},
        {U'>', 0xBE}, {U'?', 0xBF}, {U'`', 0xC0},  {U'~', 0xC0},      {U'{', 0xDB}, {U'|', 0xDC},
        {U'}', 0xDD}, {U'"', 0xDE}, {U'\'', 0xDE}, {U'\u00E9', 0xE9}, {U' ', 0x20},
    };
    for (const auto& [character, code] : cases) {
        EXPECT_EQ(ZebCharToVirtualKey(character), code) << static_cast<std::uint32_t>(character);
    }
}

TEST(ZebHotKeyTest, KeyNamesAndDisplayNames) {
    // The display name is more than the key name with a fallback: A and + have names, yet they are
    // displayed as 0x41 and 0xbb. A code without a name gives an empty name and is displayed in
    // hexadecimal, with 0 as a plain 0.
    struct NameCase {
        std::uint32_t code;
        const char* name;
        const char* display;
    };
    const NameCase cases[] = {
        {0x0D, "Return", "Return"},   {0x08, "Backspace", "Backspace"},
        {0x26, "UpArrow", "UpArrow"}, {0x41, "A", "0x41"},
        {0xBB, "+", "0xbb"},          {0x7F, "F16", "F16"},
        {0x99, "", "0x99"},           {0, "", "0"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(ZebKeyName(c.code).ToStdString(), c.name) << c.code;
        EXPECT_EQ(ZebKeyDisplayName(c.code).ToStdString(), c.display) << c.code;
    }
}

TEST(ZebHotKeyTest, FormatsModifiersInOrderThenTheKey) {
    // before is the text as handed in and after the text once formatted, because ZebFormatHotKey
    // takes it by reference and may add to it, replace it or leave it. With no flags and always
    // false nothing is written, so the second row stays empty.
    struct FormatCase {
        std::uint32_t code;
        std::uint32_t flags;
        const char* before;
        bool always;
        const char* after;
    };
    const FormatCase cases[] = {
        {0x77, kZebHotKeyControl | kZebHotKeyAlt, "", false, "Control+Alt+F8"},
        {0x77, 0, "", false, ""},
        {0x77, 0, "", true, "F8"},
        {0x41, kZebHotKeyShift | kZebHotKeyAlt, "", false, "Alt+Shift+A"},
        {0x58, 7, "", false, "Control+Alt+Shift+X"},
        {0x41, kZebHotKeyShift, "Keys", false, "Keys+Shift+A"},  // without Control the text stays
        {0x41, kZebHotKeyControl, "Keys", false, "Control+A"},
    };
    for (const FormatCase& c : cases) {
        QZString text(c.before);
        ZebFormatHotKey(c.code, c.flags, text, c.always);
        EXPECT_EQ(text.ToStdString(), c.after);
    }
}

// What the hot-key settings rely on: a formatted hot key parses back to itself, for every key whose
// name the parser accepts. Two texts cannot come back: "Control++" ends in an empty key part, and a
// bare "-" is taken for a separator.
TEST(ZebHotKeyTest, FormattedHotKeysParseBack) {
    for (const ZebKeyNameRow& row : ZebKeyNameTable()) {
        if (!(row.flags & kZebKeyNameParsable) || std::string(row.name) == "+") continue;
        if (ZebKeyName(row.code).ToStdString() != row.name) continue;  // a later row of a named code
        for (std::uint32_t flags = 0; flags < 8; ++flags) {
            // Only the bare "-" is left out. With a modifier the text is split at the "+", so
            // "Control+-" still gives the key.
            if (flags == 0 && std::string(row.name) == "-") continue;
            QZString text;
            // always is true here and bare is true in the parse below, since otherwise the round
            // with flags 0 would format to nothing and parse to 0.
            ZebFormatHotKey(row.code, flags, text, true);
            std::uint32_t code = 0;
            std::uint32_t parsedFlags = 0;
            ZebParseHotKey(text, code, parsedFlags, true);
            EXPECT_EQ(code, row.code) << text.c_str();
            EXPECT_EQ(parsedFlags, flags) << text.c_str();
        }
    }
}

TEST(ZebHotKeyTest, ModifierBitFormsConvertBothWays) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {kZebHotKeyAlt, kZebHotKeyFAlt},
        {kZebHotKeyControl, kZebHotKeyFControl},
        {kZebHotKeyShift, kZebHotKeyFShift},
        {kZebHotKeyAlt | kZebHotKeyShift, kZebHotKeyFAlt | kZebHotKeyFShift},
        {0, 0},
    };
    // Each pair is run in both directions, so a bit that is mapped rightly one way and wrongly the
    // other is caught.
    for (const auto& [flags, bits] : cases) {
        EXPECT_EQ(ZebHotKeyFlagsToControlBits(flags), bits);
        EXPECT_EQ(ZebControlBitsToHotKeyFlags(bits), flags);
    }
    // Other bits (the control's extended-key bit 8, say) are dropped.
    EXPECT_EQ(ZebControlBitsToHotKeyFlags(0x08 | kZebHotKeyFShift), kZebHotKeyShift);
    EXPECT_EQ(ZebHotKeyFlagsToControlBits(0x4000 | kZebHotKeyAlt), kZebHotKeyFAlt);
}

}  // namespace
