/*
 * Checks a string that stores UTF-8 but counts and indexes by code point, from assignment and
 * validation through searching, editing, formatting and iteration. Most tests run a table of
 * inputs through one operation and compare the resulting bytes, often together with the character
 * count, since an edit has to keep both in agreement. Expected texts are written as byte escapes,
 * split into adjacent literals where the next letter would be read as another hex digit. Failure
 * cases also pin down what the string holds after the exception, which differs between operations.
 * The locale test changes process-wide state and sets the "C" locale again at its end.
 */
#include "core/QZString.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// POSIX leaves this declaration to the program; posix_spawnp below needs it to pass the
// environment on.
extern char** environ;

namespace {

std::string B(const QZString& s) { return s.ToStdString(); }

// Passes the length explicitly, so text with a zero character in it is not cut there.
QZString Bytes(const std::string& bytes) { return QZString(bytes.data(), static_cast<int>(bytes.size())); }

TEST(QZStringTest, CountsCodePointsAndIndexesByCharacter) {
    const QZString s("\xC3\xA9x");  // 'éx'
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(s.GetByteLength(), 3);
    // The result is character index 1, not byte offset 2: the letter before it takes two bytes.
    EXPECT_EQ(s.Find(U'x'), 1);
    EXPECT_EQ(s.GetAt(0), U'\u00E9');
    EXPECT_EQ(s.GetAt(1), U'x');
    EXPECT_EQ(B(s.Mid(1, -1)), "x");
    // The index equal to the length throws too; it does not give the terminating NUL.
    EXPECT_THROW(s.GetAt(2), QZString::OutOfRange);
    EXPECT_THROW(s.GetAt(-1), QZString::OutOfRange);
    EXPECT_THROW(QZString().GetAt(0), QZString::OutOfRange);

    const QZString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(empty.GetByteLength(), 0);
}

// Only the shape of each sequence is checked: a lead byte must be followed by its number of
// continuation bytes. ED A0 80 has that shape and counts as one character, although it encodes a
// surrogate.
TEST(QZStringTest, Utf8AssignmentValidatesStructureOnly) {
    struct Case {
        std::string bytes;
        bool valid;
        int count;
    } cases[] = {
        {"\xC3\x28", false, 0},  // lead without continuation
        {"\x80", false, 0},      // stray continuation byte
        {"a\xF8\x88\x80\x80\x80", false, 0},
        {"\xE2\x82", false, 0},  // cut short
        {"ab\xC3", false, 0},
        {"\xED\xA0\x80", true, 1},      // an encoded surrogate passes
        {"\xC0\x80", true, 1},          // so does an overlong form
        {"\xF4\x90\x80\x80", true, 1},  // and a value above U+10FFFF
        {"a\xF0\x9F\x98\x80z", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Starting from text shows that a refused assignment empties the string instead of keeping
        // the old value.
        QZString s("previous");
        if (c.valid) {
            s.Assign(c.bytes.data(), static_cast<int>(c.bytes.size()));
            EXPECT_EQ(s.GetLength(), c.count);
            EXPECT_EQ(B(s), c.bytes);
        } else {
            EXPECT_THROW(s.Assign(c.bytes.data(), static_cast<int>(c.bytes.size())),
                         QZString::InvalidEncoding);
            EXPECT_TRUE(s.IsEmpty());
            EXPECT_EQ(s.GetByteLength(), 0);
            QZString t("previous");
            EXPECT_THROW(t = c.bytes.c_str(), QZString::InvalidEncoding);
            EXPECT_TRUE(t.IsEmpty());
        }
    }
}

// A buffer made text without a copy: its block is kept when it has room for the NUL and not much
// more, and copied to a block of its size otherwise; the same validation as assignment, which
// leaves a refused buffer as it was.
TEST(QZStringTest, BuffersBecomeTextWithoutACopyWhenTheirBlockFits) {
    // Ten bytes but six characters: three letters, a two-byte letter, a space and a four-byte
    // emoji. The capacities below are therefore 11, 10 and 2088.
    const std::string bytes = "caf\xC3\xA9 \xF0\x9F\x98\x80";
    struct Case {
        const char* what;
        int capacity;  // of the buffer holding the bytes
        bool kept;
    } cases[] = {
        {"room for the NUL", static_cast<int>(bytes.size()) + 1, true},
        {"no room for the NUL", static_cast<int>(bytes.size()), false},
        {"much spare room", 4 * static_cast<int>(bytes.size()) + 2048, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool validate : {false, true}) {
            QZBuffer buffer;
            buffer.Reserve(c.capacity);
            buffer.Assign(bytes.data(), static_cast<int>(bytes.size()));
            // Each row depends on the exact capacity, so a Reserve that rounded up would make its
            // expectation meaningless.
            ASSERT_EQ(buffer.GetCapacity(), c.capacity);
            const unsigned char* block = buffer.GetData();
            // FromUTF8 checks the bytes and finds the count itself; the other form is handed the
            // count, which must match the bytes.
            QZString s = validate ? QZString::FromUTF8(std::move(buffer))
                                  : QZString::AdoptValidatedUTF8(std::move(buffer), 6);
            EXPECT_TRUE(buffer.IsEmpty());
            EXPECT_EQ(B(s), bytes);
            EXPECT_EQ(s.GetLength(), 6);
            EXPECT_EQ(s.c_str()[bytes.size()], '\0');
            EXPECT_EQ(reinterpret_cast<const unsigned char*>(s.c_str()) == block, c.kept);
            // A kept block of 11 bytes is already full with ten bytes and the NUL, so this append
            // has to find new room for an adopted block.
            s += U'!';
            EXPECT_EQ(B(s), bytes + "!");
            EXPECT_EQ(s.GetAt(6), U'!');
        }
    }
    for (const std::string& refused :
         {std::string("ab\xC3"), std::string("\x80"), std::string("a\xF8\x88")}) {
        QZBuffer buffer;
        buffer.Assign(refused.data(), static_cast<int>(refused.size()));
        // std::move is only a cast, so the buffer may be read afterwards: the bytes must be
        // checked before the block is taken over.
        EXPECT_THROW(QZString::FromUTF8(std::move(buffer)), QZString::InvalidEncoding) << refused;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()),
                              static_cast<std::size_t>(buffer.GetLength())),
                  refused);
    }
    EXPECT_TRUE(QZString::FromUTF8(QZBuffer()).IsEmpty());
    EXPECT_EQ(QZString::FromUTF8(QZBuffer()).c_str(), std::string(""));
}

TEST(QZStringTest, Utf8LengthForms) {
    QZString s;
    // A length of -1 reads up to the NUL. Any other length here is taken literally, so a zero
    // character inside it is kept and counted.
    s.Assign("abc", -1);
    EXPECT_EQ(B(s), "abc");
    s.Assign("abc", 2);
    EXPECT_EQ(B(s), "ab");
    s.Assign("a\0b", 3);
    EXPECT_EQ(s.GetLength(), 3);
    s.Assign("abc", 0);
    EXPECT_TRUE(s.IsEmpty());
    s.Assign(static_cast<const char*>(nullptr), 5);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(QZString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_EQ(B(QZString(std::string_view("view"))), "view");
}

// D83D DE00 joins into U+1F600, one character of four bytes. A surrogate followed by a unit that
// does not complete a pair is refused, but an unpaired one in last place becomes U+FFFD, as do
// FFFE and FFFF.
TEST(QZStringTest, Utf16AssignmentPairsSurrogates) {
    struct Case {
        std::u16string units;
        bool valid;
        std::string utf8;
        int count;
    } cases[] = {
        {u"\xD83D\xDE00", true, "\xF0\x9F\x98\x80", 1},
        {std::u16string{0xD800, 0x41}, false, "", 0},
        {std::u16string{0xDC00, 0x41}, false, "", 0},
        {std::u16string{0xD83D, 0xD83D}, false, "", 0},
        {std::u16string{0x41, 0xD800}, true, "A\xEF\xBF\xBD", 2},  // lone surrogate at the end
        {std::u16string{0xDC00}, true, "\xEF\xBF\xBD", 1},
        {std::u16string{0xFFFE, 0xFFFF}, true, "\xEF\xBF\xBD\xEF\xBF\xBD", 2},
        {u"a\u00E9\u4E1A", true, "a\xC3\xA9\xE4\xB8\x9A", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        QZString s("previous");
        if (c.valid) {
            s.Assign(c.units.data(), static_cast<int>(c.units.size()));
            EXPECT_EQ(B(s), c.utf8);
            EXPECT_EQ(s.GetLength(), c.count);
        } else {
            EXPECT_THROW(s.Assign(c.units.data(), static_cast<int>(c.units.size())),
                         QZString::InvalidEncoding);
            EXPECT_TRUE(s.IsEmpty());
        }
    }
    // Up to the NUL, from a pointer or from a wide string.
    const char16_t text[] = {u'h', u'i', 0, u'x', 0};
    EXPECT_EQ(B(QZString(text)), "hi");
    // The wide string holds four units, including the zero and the 'x', yet the conversion still
    // ends at the zero.
    EXPECT_EQ(B(QZString(CStringW(text, 4))), "hi");
    QZString w;
    w = CStringW(u"\u00E9");
    EXPECT_EQ(B(w), "\xC3\xA9");
}

// A single code point never throws: surrogates, FFFE and values above 10FFFF turn into U+FFFD. The
// other rows sit where UTF-8 changes from one to two, three and four bytes, and at the top of the
// range. Zero is an ordinary character of length 1.
TEST(QZStringTest, CodePointAssignmentSubstitutes) {
    struct Case {
        char32_t c;
        std::string utf8;
    } cases[] = {
        {0, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0xFFFE, "\xEF\xBF\xBD"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        QZString s;
        s = c.c;
        EXPECT_EQ(s.GetLength(), 1);
        EXPECT_EQ(B(s), c.utf8);
        QZString appended("a");
        appended += c.c;
        EXPECT_EQ(appended.GetLength(), 2);
        EXPECT_EQ(B(appended), "a" + c.utf8);
    }
}

TEST(QZStringTest, WideFormIsCachedUntilTheNextChange) {
    QZString s("a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(std::u16string(s.c_wstr()), u"a\u00E9\U0001F600");
    const char16_t* first = s.c_wstr();
    // The same pointer comes back while the text is unchanged. It must not be kept across a
    // change, after which the wide form is built anew.
    EXPECT_EQ(s.c_wstr(), first);
    s += U'z';
    EXPECT_EQ(std::u16string(s.c_wstr()), u"a\u00E9\U0001F600z");
    EXPECT_EQ(s.ToCStringW(), u"a\u00E9\U0001F600z");

    QZString copy(s);
    EXPECT_EQ(std::u16string(copy.c_wstr()), u"a\u00E9\U0001F600z");

    // Assigning from its own cache.
    s.Assign(s.c_wstr());
    // The source was the string's own cached wide form, which the assignment makes stale, so it
    // has to be read before it is dropped.
    EXPECT_EQ(B(s), "a\xC3\xA9\xF0\x9F\x98\x80z");

    EXPECT_EQ(std::u16string(QZString().c_wstr()), u"");
    QZBuffer units;
    // ToUTF16 answers null for empty text, while c_wstr gives a valid empty string.
    EXPECT_EQ(QZString().ToUTF16(units), nullptr);
}

TEST(QZStringTest, WideFormOfAValueAboveUnicodeIsEmpty) {
    // These bytes encode 0x110000, one above the highest value that a surrogate pair can express.
    const QZString s("\xF4\x90\x80\x80");
    QZBuffer units;
    units.Append("junk");
    EXPECT_EQ(s.ToUTF16(units), nullptr);
    // The old content of the output buffer is cleared as well, so "junk" cannot pass for a result.
    EXPECT_EQ(units.GetLength(), 0);
    EXPECT_EQ(std::u16string(s.c_wstr()), u"");
    EXPECT_TRUE(s.ToCStringW().empty());
}

TEST(QZStringTest, CopiesAndAppendsAreSafeWithThemselves) {
    QZString s("ab\xC3\xA9");
    const QZString& alias = s;
    s = alias;
    EXPECT_EQ(B(s), "ab\xC3\xA9");
    // The source grows while it is being appended, so its length has to be fixed beforehand: three
    // characters become six.
    s += s;
    EXPECT_EQ(B(s),
              "ab\xC3\xA9"
              "ab\xC3\xA9");
    EXPECT_EQ(s.GetLength(), 6);

    // Long enough that the self-append must move the block.
    QZString big;
    for (int i = 0; i < 3000; ++i) {
        big += static_cast<char32_t>('a' + i % 26);
    }
    const std::string before = B(big);
    big += big;
    EXPECT_EQ(B(big), before + before);
    EXPECT_EQ(big.GetLength(), 6000);

    // Assigning its own tail.
    QZString tail("hello world");
    // The pointer leads into the string's own block, six bytes in. Clearing the string before
    // copying would destroy the source.
    tail = tail.c_str() + 6;
    EXPECT_EQ(B(tail), "world");

    QZString copy(tail);
    copy += U'!';
    EXPECT_EQ(B(tail), "world");
    EXPECT_EQ(B(copy), "world!");
    EXPECT_EQ(B(QZString("x") + copy), "xworld!");
    QZString moved(std::move(copy));
    EXPECT_EQ(B(moved), "world!");
}

TEST(QZStringTest, FindAndReverseFind) {
    const QZString path("C:\\a\\b");
    EXPECT_EQ(path.ReverseFind(U'\\'), 4);
    // The count is the separator's index plus one, 4 + 1, which keeps the trailing backslash.
    EXPECT_EQ(B(path.Mid(0, 5)), "C:\\a\\");
    // The search runs backwards from index 3 and meets the backslash at 2. From index 1 there is
    // none left to meet.
    EXPECT_EQ(path.ReverseFind(U'\\', 3), 2);
    EXPECT_EQ(path.ReverseFind(U'\\', 1), -1);
    // A start outside the text finds nothing instead of being clamped; 6 is the length here. Find
    // treats its start the same way.
    EXPECT_EQ(path.ReverseFind(U'\\', 6), -1);
    EXPECT_EQ(path.ReverseFind(U'\\', -2), -1);
    EXPECT_EQ(path.Find(U'\\', 3), 4);
    EXPECT_EQ(path.Find(U'\\', 6), -1);
    EXPECT_EQ(path.Find(U'\\', -1), -1);
    EXPECT_EQ(path.Find(U'z'), -1);

    const QZString text("a\xC3\xA9x\xC3\xA9y");  // "aéxéy"
    EXPECT_EQ(text.Find(QZString("\xC3\xA9")), 1);
    // Both start and result count characters: the second match is at index 3, although four bytes
    // precede it.
    EXPECT_EQ(text.Find(QZString("\xC3\xA9"), 2), 3);
    EXPECT_EQ(text.Find(QZString("\xC3\xA9y"), 0), 3);
    EXPECT_EQ(text.Find(QZString("q")), -1);
    // An empty search text is never found, not even at the start position.
    EXPECT_EQ(text.Find(QZString("")), -1);
    EXPECT_EQ(text.Find(QZString("y"), 5), -1);
    EXPECT_TRUE(text.Contains("x\xC3\xA9"));
    EXPECT_FALSE(text.Contains("xy"));
    EXPECT_FALSE(text.Contains(nullptr));
}

TEST(QZStringTest, ReplaceCharactersAndTexts) {
    QZString s("\xC3\xA9t\xC3\xA9");
    // The replacement is one byte shorter than the original, so the text shrinks from five bytes
    // to three while the count stays 3.
    s.Replace(U'\u00E9', U'e');
    EXPECT_EQ(B(s), "ete");
    EXPECT_EQ(s.GetLength(), 3);

    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},  // inserted text is not searched again
        {"abcabc", "bc", "", "aa"},
        {"abc", "", "x", "abc"},
        {"aXbXc", "X", "\xC3\xA9\xC3\xA9",
         "a\xC3\xA9\xC3\xA9"
         "b\xC3\xA9\xC3\xA9"
         "c"},
        {"aaaa", "aa", "b", "bb"},
        {"abc", "abc", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        QZString t(c.text);
        // Matches are taken from left to right without overlap, so "aaaa" with "aa" to "b" gives
        // "bb". An empty search text changes nothing.
        t.Replace(QZString(c.from), QZString(c.to));
        EXPECT_EQ(B(t), c.expected);
        EXPECT_EQ(t.GetLength(), QZString(c.expected).GetLength());
    }
    QZString self("abc");
    // The search text is the string being rewritten, so it must stay readable until the replacing
    // is done.
    self.Replace(self, QZString("x"));
    EXPECT_EQ(B(self), "x");
}

TEST(QZStringTest, LowerCaseAndTrimTouchOnlyAscii) {
    QZString s(
        "\xC3\x80"
        "BC d");  // "ÀBC d"
    // A full Unicode lower-casing would turn C3 80 into C3 A0; here only the letters A to Z
    // change.
    s.MakeLower();
    EXPECT_EQ(B(s),
              "\xC3\x80"
              "bc d");

    // The trim removes spaces, control characters, the zero character and 7F. A no-break space is
    // not one of them, so it also shields the plain spaces behind it.
    struct Case {
        std::string text, left, right;
    } cases[] = {
        {" \t\x7F"
         "a b\r\n\x01",
         "a b\r\n\x01",
         " \t\x7F"
         "a b"},
        {std::string("\0 x", 3), "x", std::string("\0 x", 3)},
        {"\xC2\xA0 a \xC2\xA0", "\xC2\xA0 a \xC2\xA0", "\xC2\xA0 a \xC2\xA0"},  // NBSP stops the trim
        {" \n\t ", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QZString left = Bytes(c.text);
        left.TrimLeft();
        EXPECT_EQ(B(left), c.left);
        EXPECT_EQ(left.GetLength(), Bytes(c.left).GetLength());
        QZString right = Bytes(c.text);
        right.TrimRight();
        EXPECT_EQ(B(right), c.right);
        EXPECT_EQ(right.GetLength(), Bytes(c.right).GetLength());
    }
}

TEST(QZStringTest, DeleteAndMidByCharacter) {
    struct DeleteCase {
        const char* text;
        int i, n;
        const char* expected;
    } deletes[] = {
        {"abc", 1, 10, "a"},
        {"abc", 0, 3, ""},
        {"abc", -1, 1, "abc"},
        {"abc", 3, 1, "abc"},
        {"abc", 1, 0, "abc"},
        {"a\xC3\xA9"
         "b",
         1, 1, "ab"},
        {"\xC3\xA9\xC3\xA9x", 0, 2, "x"},
        {"abc", 1, INT_MAX, "a"},
    };
    for (const DeleteCase& c : deletes) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.i) + "," + std::to_string(c.n));
        QZString s(c.text);
        // The count is clipped to what is left. With start 1 and count INT_MAX, adding the two
        // would overflow an int, so the clipping has to avoid that sum. A start outside the text
        // changes nothing.
        s.Delete(c.i, c.n);
        EXPECT_EQ(B(s), c.expected);
        EXPECT_EQ(s.GetLength(), QZString(c.expected).GetLength());
    }

    struct MidCase {
        int i, n;
        const char* expected;
    } mids[] = {
        {1, -1,
         "\xC3\xA9"
         "cd"},
        {1, 2,
         "\xC3\xA9"
         "c"},
        {2, 100, "cd"},
        {2, INT_MAX, "cd"},
        {0, 0, ""},
        {0, -2, ""},
        {-1, 2, ""},
        {4, 1, ""},
        {3, -1, "d"},
    };
    const QZString text(
        "a\xC3\xA9"
        "cd");
    for (const MidCase& c : mids) {
        SCOPED_TRACE(std::to_string(c.i) + "," + std::to_string(c.n));
        // Only -1 means "to the end"; -2 gives an empty text. A start that is negative or equal to
        // the length gives an empty text too, without an exception.
        const QZString mid = text.Mid(c.i, c.n);
        EXPECT_EQ(B(mid), c.expected);
        EXPECT_EQ(mid.GetLength(), QZString(c.expected).GetLength());
    }
}

// The number of pieces is one more than the number of separators, so ";" gives two empty ones.
// Empty text is the exception and gives none.
TEST(QZStringTest, SplitKeepsEmptyPieces) {
    struct Case {
        const char* text;
        char32_t separator;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b", U',', {"a", "", "b"}}, {"a,", U',', {"a", ""}},
        {";", U';', {"", ""}},          {"", U';', {}},
        {"abc", U';', {"abc"}},         {"x\xC3\xA9y\xC3\xA9", U'\u00E9', {"x", "y", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        // The string being split is a temporary that may be gone once the loop body runs, so the
        // pieces must own their text.
        for (const QZString& piece : QZString(c.text).Split(c.separator)) {
            got.push_back(B(piece));
            EXPECT_EQ(piece.GetLength(), QZString(got.back().c_str()).GetLength());
        }
        EXPECT_EQ(got, c.pieces);
    }
}

TEST(QZStringTest, UrlEncodeAndDecode) {
    QZString s("a b/\xC3\xA9");
    s.URLEncode();
    // The slash is escaped too, and the last letter is escaped byte by byte. That makes 1 + 3 + 1
    // + 3 + 6 = 14 characters.
    EXPECT_EQ(B(s), "a%20b%2F%C3%A9");
    EXPECT_EQ(s.GetLength(), 14);
    s.URLDecode();
    EXPECT_EQ(B(s), "a b/\xC3\xA9");
    EXPECT_EQ(s.GetLength(), 5);

    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"%41%42", "AB"},   {"%00A", ""},    {"x%2fy", "x/y"}, {"%C3%A9", "\xC3\xA9"},
        {"plain", "plain"}, {"%4", nullptr}, {"%", nullptr},   {"ab%", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QZString t(c.text);
        if (c.expected != nullptr) {
            // A decoded zero ends the text, which is why "%00A" comes out empty. Hex digits are
            // accepted in either case.
            t.URLDecode();
            EXPECT_EQ(B(t), c.expected);
        } else {
            EXPECT_THROW(t.URLDecode(), QZString::InvalidEncoding);
            EXPECT_EQ(B(t), c.text);  // unchanged when a "%" lacks its digits
        }
    }
    // Decoded bytes that are not UTF-8 empty the string.
    for (const char* text : {"%FF", "%zz", "%C3"}) {
        SCOPED_TRACE(text);
        QZString t(text);
        // These escapes have both characters after the "%", so the failure comes from checking the
        // decoded bytes: "%C3" is a lead byte with nothing after it. By then the old text is lost,
        // unlike with a cut-off escape.
        EXPECT_THROW(t.URLDecode(), QZString::InvalidEncoding);
        EXPECT_TRUE(t.IsEmpty());
    }
}

TEST(QZStringTest, ToIntTakesTheFirstNumber) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"  -12px", -12},
        {"w: 7", 7},
        {"abc", 0},
        {"", 0},
        {"+5", 5},
        {"-", 0},
        {"- 5", 0},
        {"12-3", 12},
        {"\xC3\xA9"
         "42",
         42},
        {"2147483647", INT_MAX},
        {"4294967297", 1},
        {"-2147483648", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Text before the number is skipped and reading stops at the first character after its
        // digits. A sign must touch its digit, so "- 5" gives 0. Too large a value wraps to 32
        // bits: 4294967297 is 2^32 + 1 and gives 1.
        EXPECT_EQ(QZString(c.text).ToInt(), c.value);
    }
}

TEST(QZStringTest, FormatUsesPrintfRulesAndValidates) {
    EXPECT_EQ(B(QZString::Format("%d-%s-%03d", 5, "\xC3\xA9", 7)), "5-\xC3\xA9-007");
    EXPECT_EQ(QZString::Format("%s", "\xC3\xA9").GetLength(), 1);
    EXPECT_EQ(B(QZString::Format("%#0x", 0x41)), "0x41");
    EXPECT_EQ(B(QZString::Format("%.2f", 0.5)), "0.50");
    EXPECT_TRUE(QZString::Format(nullptr).IsEmpty());
    const std::string big(100000, 'q');
    // The output is far larger than a small fixed buffer, so a result cut to such a buffer would
    // show in the length.
    EXPECT_EQ(QZString::Format("%s!", big.c_str()).GetLength(), 100001);
    // The finished output is validated like any assignment: C3 needs a continuation byte and "("
    // is none.
    EXPECT_THROW(QZString::Format("%s", "\xC3("), QZString::InvalidEncoding);
}

TEST(QZStringTest, FormatWritesAPointWhateverTheLocale) {
    // A locale with a decimal comma, compiled into a private folder.
    const std::string dir = qztest::MakeTempDir("locale");
    const std::string target = dir + "/de_DE.UTF-8";
    // The target contains slashes, so localedef writes to that path and not to the system's locale
    // archive.
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
    pid_t pid = 0;
    int status = -1;
    // If the tool cannot be started, status stays -1 and the test is skipped further down.
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
        // The locale must be completely written before setlocale looks for it.
        waitpid(pid, &status, 0);
    }
    ::setenv("LOCPATH", dir.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
    // Each locale the C library loads from LOCPATH keeps a block it never frees.
    __lsan_disable();
#endif
    const char* set = status == 0 ? std::setlocale(LC_ALL, "de_DE.UTF-8") : nullptr;
    if (set == nullptr) {
        GTEST_SKIP() << "cannot build a de_DE locale here (localedef and its sources are missing)";
    }
    char native[16];
    std::snprintf(native, sizeof native, "%.1f", 1.5);
    // Proves that the decimal comma is really in force; otherwise the Format check below would
    // pass without testing anything.
    EXPECT_STREQ(native, "1,5");
    EXPECT_EQ(B(QZString::Format("%.1f|%g", 1.5, 0.25)), "1.5|0.25");
    std::snprintf(native, sizeof native, "%.1f", 1.5);
    EXPECT_STREQ(native, "1,5");  // the caller's locale is back afterwards
    // The locale belongs to the whole process, so later tests in this binary would otherwise print
    // commas.
    std::setlocale(LC_ALL, "C");
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}

TEST(QZStringTest, FromCodePage) {
    // In code page 1252 the byte 80 is the euro sign, U+20AC, which takes three bytes in UTF-8.
    EXPECT_EQ(B(QZString::FromCodePage("\x80 caf\xE9", 1252)), "\xE2\x82\xAC caf\xC3\xA9");
    EXPECT_EQ(B(QZString::FromCodePage("\x82", 437)), "\xC3\xA9");
    EXPECT_EQ(B(QZString::FromCodePage("\xE9", 0)), "\xC3\xA9");
    // An unknown code page gives empty text and no exception, the same as a null source.
    EXPECT_TRUE(QZString::FromCodePage("abc", 12345).IsEmpty());
    EXPECT_TRUE(QZString::FromCodePage(nullptr, 1252).IsEmpty());
}

TEST(QZStringTest, IteratorWalksCodePointsAndGuardsTheEnd) {
    const QZString s("a\xC3\xA9\xF0\x9F\x98\x80");
    std::vector<char32_t> seen;
    for (char32_t c : s) {
        seen.push_back(c);
    }
    EXPECT_EQ(seen, (std::vector<char32_t>{U'a', U'\u00E9', U'\U0001F600'}));

    QZString::const_iterator it = s.begin();
    // The postfix form returns the position before the step, so old stays on the first character.
    QZString::const_iterator old = it++;
    EXPECT_EQ(*old, U'a');
    EXPECT_EQ(*it, U'\u00E9');
    EXPECT_TRUE(old < it);
    EXPECT_TRUE(it >= old);
    EXPECT_EQ(*(s.begin() + 2), U'\U0001F600');
    EXPECT_TRUE(s.begin() + 3 == s.end());
    // The end has no byte position: it reports null, however it was reached.
    EXPECT_EQ((s.begin() + 3).GetPosition(), nullptr);
    EXPECT_THROW(*s.end(), QZString::const_iterator::OutOfBounds);
    EXPECT_THROW(*(s.begin() + 3), QZString::const_iterator::OutOfBounds);
    QZString::const_iterator end = s.end();
    EXPECT_THROW(++end, QZString::const_iterator::OutOfBounds);
    // Three steps reach the end, which is a valid position and fails only when read. The fourth
    // throws during the move itself.
    EXPECT_THROW(s.begin() + 4, QZString::const_iterator::OutOfBounds);

    const QZString empty;
    EXPECT_TRUE(empty.begin() == empty.end());
    // On empty text begin already is the end, so it must be compared before it is read.
    EXPECT_THROW(*empty.begin(), QZString::const_iterator::OutOfBounds);
}

}  // namespace
