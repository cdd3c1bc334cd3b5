/*
 * Checks the conversion of code-page bytes and UTF-16 to UTF-8, the strict UTF-8 check and the
 * lookup from charset names to code pages. Fixed examples pin down single results; broader sweeps
 * compare the output with ICU's own converter, run through UTF-16 as an independent reference. The
 * charset table feeds several tests, so a row added to it is automatically checked for a working
 * converter, for correct decoding and for being found by name.
 */
#include <gtest/gtest.h>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <random>
#include <set>
#include <string>

#include "platform/codepage/CharsetCodePageTable.h"
#include "platform/codepage/ZebCodePage.h"

namespace {

std::string Utf8Of(int codePage, const std::string& bytes) {
    // A failed conversion is recorded but does not stop the caller, which then compares whatever
    // was left in the output.
    std::string out;
    EXPECT_TRUE(ZebCodePageToUtf8(codePage, bytes, out)) << "code page " << codePage;
    return out;
}

TEST(ZebCodePage, DecodesAsThePlatformDid) {
    struct Case {
        int codePage;
        std::string bytes;
        std::string utf8;
    };
    // Covers single-byte, double-byte and UTF-8 input. For 932, the four bytes 82 A0 83 41 make
    // two characters, the second with an ASCII byte as its trail byte.
    const Case cases[] = {
        // The undefined cp1252 bytes become C1 controls rather than failing the conversion.
        {1252, "\x80\x81\x8D\x9D\xE9", "\u20AC\u0081\u008D\u009D\u00E9"},
        {kZebCodePageThreadAnsi, "\x80\xE9", "\u20AC\u00E9"},
        {kZebCodePageMac, "\x8E\xF0", "\u00E9\uF8FF"},
        {932, "\x82\xA0\x83\x41", "\u3042\u30A2"},
        {28592, "\xB1\xE6", "\u0105\u0107"},
        {1251, "\xCF\xF0\xE8", "\u041F\u0440\u0438"},
        {51932, "\xA4\xA2", "\u3042"},
        {21866, "\xA4", "\u0454"},
        {437, "\xC9\xCD", "\u2554\u2550"},
        {kZebCodePageUtf8, "a\xC3\xA9\xF0\x9F\x98\x80", "a\u00E9\U0001F600"},
        // Embedded NUL bytes are text too.
        {1252, std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8Of(c.codePage, c.bytes), c.utf8) << "code page " << c.codePage;
    }
}

TEST(ZebCodePage, InvalidUtf8IsSubstitutedNotRejected) {
    // In order: a lead byte without its continuation, an overlong NUL, an encoded surrogate, and a
    // sequence cut off at the end of the text.
    for (const std::string bytes : {"\xC3\x28", "\xC0\x80", "\xED\xA0\x80", "ab\xE2\x82"}) {
        const std::string out = Utf8Of(kZebCodePageUtf8, bytes);
        EXPECT_NE(out.find("\uFFFD"), std::string::npos) << out;
        // The result must itself be valid, so the bad bytes are replaced and not copied along with
        // the replacement character.
        EXPECT_TRUE(ZebIsStrictUtf8(out));
    }
}

TEST(ZebCodePage, NothingToConvertGivesNull) {
    // Filled beforehand to show that a call with nothing to convert empties the output instead of
    // leaving old text in it.
    std::string out = "stale";
    EXPECT_FALSE(ZebCodePageToUtf8(1252, "", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ZebCodePageToUtf8(12345, "abc", out));
    EXPECT_EQ(ZebCodePageIcuName(12345), nullptr);

    // Starts at -1 so that the 0 below proves the length is written even when the result is null.
    int length = -1;
    EXPECT_EQ(ZebCodePageToUtf8(1252, "abc", 0, &length), nullptr);
    EXPECT_EQ(length, 0);
    // -1 is what the charset lookup returns for an unknown name, so its result can be passed on
    // without a check.
    EXPECT_EQ(ZebCodePageToUtf8(-1, "abc", 3, &length), nullptr);

    auto text = ZebCodePageToUtf8(1252, "a\xE9", 2, &length);
    ASSERT_NE(text, nullptr);
    // The length counts UTF-8 bytes without the terminator: one for "a" and two for the accented
    // letter.
    EXPECT_EQ(length, 3);
    EXPECT_STREQ(text.get(), "a\u00E9");
}

TEST(ZebCodePage, EveryTableCodePageHasAConverter) {
    for (const CharsetCodePage& row : CharsetCodePageTable) {
        std::string out;
        // Plain letters are enough here, as the question is only whether a converter exists; the
        // sweep below checks the decoding.
        EXPECT_TRUE(ZebCodePageToUtf8(row.codePage, "Abc", out)) << row.name << " -> " << row.codePage;
        EXPECT_FALSE(out.empty()) << row.name;
    }
}

// What ICU's converter makes of the bytes, the slow way round (through UTF-16).
std::string IcuReference(const char* converterName, const std::string& bytes) {
    // ICU calls do nothing once this code holds an error, so one check at the end covers all of
    // them.
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(converterName, &error);
    std::u16string units(bytes.size() * 2 + 4, u'\0');
    const int32_t count =
        ucnv_toUChars(converter, reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &error);
    ucnv_close(converter);
    // A UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair needs four for its two
    // units, so three per unit is enough.
    std::string utf8(static_cast<std::size_t>(count) * 3 + 4, '\0');
    int32_t length = 0;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &length,
                reinterpret_cast<const UChar*>(units.data()), count, &error);
    EXPECT_TRUE(U_SUCCESS(error)) << converterName;
    utf8.resize(static_cast<std::size_t>(length));
    return utf8;
}

TEST(ZebCodePage, EveryByteOfEveryCodePageDecodesAsTheConverterDecodesIt) {
    // Every byte value, twice, in runs long and short (single-byte code pages go through a table
    // of their own; the others straight through the converter).
    std::string bytes;
    for (int round = 0; round < 2; ++round) {
        for (int b = 0; b < 256; ++b) {
            bytes.push_back(static_cast<char>(b));
            // Puts ASCII after the bytes 0, 7, 14 and so on, so that long runs alternate with
            // stretches of consecutive byte values. In multi-byte code pages this also makes some
            // lead bytes meet an unsuitable trail byte.
            if (b % 7 == 0) {
                bytes += "plain ascii run";
            }
        }
    }
    // A set, because many charset names share a code page and each page needs to run only once.
    std::set<int> codePages = {0,     1,    kZebCodePageMac, kZebCodePageThreadAnsi, 10000, 20127, 28591,
                               28598, 54936};
    for (const CharsetCodePage& row : CharsetCodePageTable) {
        codePages.insert(row.codePage);
    }
    for (int codePage : codePages) {
        // The reference uses the converter that the code itself names, so this tests the decoding
        // and not the choice of converter.
        const char* name = ZebCodePageIcuName(codePage);
        ASSERT_NE(name, nullptr) << codePage;
        std::string out;
        ASSERT_TRUE(ZebCodePageToUtf8(codePage, bytes, out)) << codePage;
        EXPECT_EQ(out, IcuReference(name, bytes)) << "code page " << codePage << " (" << name << ")";
    }
}

TEST(ZebCodePage, TableConversionAgreesWithTheConverterAtEveryOffset) {
    // A high byte (or two) at every offset modulo 16 in ASCII, so that the word-at-a-time copy of
    // ASCII meets it at every position, in code pages whose low half is ASCII and one (EBCDIC)
    // whose low half is not.
    for (int codePage : {1252, 437, 1251, 37}) {
        const char* name = ZebCodePageIcuName(codePage);
        ASSERT_NE(name, nullptr);
        // Placed twice in each input. With offset 5, a gap of 3 and the single byte E9, the high
        // bytes stand at positions 5 and 9.
        for (const std::string high : {"\x80", "\xE9", "\xFF\x81", "\x9F\xA0"}) {
            // 24 offsets cover all 16 positions and run on into the next block; a gap of 0 puts
            // the two high groups side by side.
            for (int offset = 0; offset < 24; ++offset) {
                for (int after : {0, 3, 8, 13}) {
                    const std::string bytes = std::string(static_cast<std::size_t>(offset), 'q') + high +
                                              std::string(static_cast<std::size_t>(after), 'r') + high;
                    EXPECT_EQ(Utf8Of(codePage, bytes), IcuReference(name, bytes))
                        << codePage << " offset " << offset << " after " << after;
                }
            }
        }
    }
}

TEST(ZebCodePage, StrictUtf8Check) {
    struct Case {
        std::string bytes;
        bool strict;
    };
    // The valid cases include empty text and F4 8F BF BF, which is U+10FFFF, the last code point;
    // F4 90 80 80 is the first one beyond it.
    const Case cases[] = {
        {"", true},
        {"plain ascii text that runs past eight bytes", true},
        {"\xF0\x9F\x98\x80\xE2\x82\xAC\xC3\xA9", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xC0\x80", false},              // overlong NUL
        {"\xE0\x80\x80", false},          // overlong three-byte form
        {"\xF0\x80\x80\x80", false},      // overlong four-byte form
        {"\xED\xA0\x80", false},          // encoded surrogate
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},  // five-byte lead
        {"abcdefgh\xE2\x82", false},      // cut short after the fast ASCII run
        {"abcdefghijklmno\x80", false},   // stray continuation byte
    };
    for (const Case& c : cases) {
        // Printed through PrintToString because the bytes may not be valid text.
        EXPECT_EQ(ZebIsStrictUtf8(c.bytes), c.strict) << testing::PrintToString(c.bytes);
    }
}

TEST(ZebCodePage, Utf16ToUtf8) {
    // D83D DE00 is a proper pair and gives U+1F600. D800 is followed by "b", not by a low
    // surrogate, so it alone is replaced and "b" is kept: 1 + 4 + 3 + 1 = 9 bytes.
    const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0xD800, u'b'};
    int length = 0;
    auto text = ZebUtf16ToUtf8(units, 5, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text.get(), static_cast<size_t>(length)), "a\U0001F600\uFFFDb");
    // The buffer is terminated just past the counted length, so it can also be used as a C string.
    EXPECT_EQ(text[length], '\0');
    EXPECT_EQ(ZebUtf16ToUtf8(units, 0, &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(ZebUtf16ToUtf8(nullptr, 3), nullptr);
}

TEST(CharsetCodePageTable, EveryNameIsFoundInAnyCase) {
    // A fixed seed, so that a failing mix of cases comes back on the next run.
    std::mt19937 random(1234);
    for (const CharsetCodePage& row : CharsetCodePageTable) {
        std::string name = row.name;
        for (char& c : name) {
            // Lowers about half of the capitals; letters that are already lower case in the table
            // stay as they are.
            if (c >= 'A' && c <= 'Z' && (random() & 1)) {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        EXPECT_EQ(ZebCharsetToCodePage(name), row.codePage) << name;
    }
}

TEST(CharsetCodePageTable, LooksUpWholeNames) {
    struct Case {
        const char* name;
        int codePage;
    };
    // Some names deliberately give a Windows code page in place of their own, such as "Us-Ascii"
    // to 1252. The last group shows that neither the beginning of a name nor a trailing space is
    // forgiven: the whole name has to match, apart from case.
    const Case cases[] = {
        {"gb2312", 936},
        {"Us-Ascii", 1252},
        {"iso_8859-1:1987", 1252},
        {"KS_C_5601", 949},
        {"windows-1251", 1251},
        {"Shift_JIS", 932},
        {"iso-8859-8", 1255},
        {"macintosh", kZebCodePageMac},
        {"utf-8", kZebCodePageUtf8},
        // Names whose own converter decodes them correctly.
        {"x-euc", 51932},
        {"ISO-2022-JP", 50220},
        {"koi8-u", 21866},
        // Not in the table, or not the whole name.
        {"utf-16", -1},
        {"koi8-ru", -1},
        {"ISO-8859", -1},
        {"UTF-8 ", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZebCharsetToCodePage(c.name), c.codePage) << c.name;
    }
}

}  // namespace
