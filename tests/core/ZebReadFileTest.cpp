/*
 * Checks how raw bytes become text, first from buffers in memory and then from files written to a
 * temporary folder and read back by path. Tables of input bytes, preferred code page and expected
 * text drive most tests, and small helpers convert between std::string and the buffer type at both
 * ends. The UTF-16 test uses the string type itself as its reference, and the given-up-bytes test
 * runs each input as a kept buffer, as a moved one and as a file. The last test needs a process in
 * which the main file encoding has not been set yet.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "core/ZebReadFile.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The length comes from the string object and not from a terminator, so input holding NUL bytes,
// as UTF-16 text does, arrives whole.
QZBuffer BufferOf(const std::string& bytes) {
    QZBuffer buffer;
    buffer.Assign(bytes.data(), static_cast<int>(bytes.size()));
    return buffer;
}

// A preferred value of -1 means no preference. The buffer is a temporary, so these calls give
// their bytes up just as the std::move call further down does; the kept-buffer call is exercised
// only there.
std::string Decoded(const std::string& bytes, int preferred = -1) {
    return ZebReadFile(BufferOf(bytes), preferred).ToStdString();
}

// A mark or a recognised declaration beats the preferred code page, and UTF-8 comes last. For
// example, the byte CF declared as windows-1251 gives U+041F even with 1252 preferred, which would
// have given U+00CF. A declared name that is unknown or does not fit the bytes, or a code page
// that is not supported, passes control to the next step and is no error.
TEST(ZebReadFile, DecodesByMarkDeclarationPreferenceAndFallback) {
    struct Case {
        const char* what;
        // Inputs containing NUL need the constructor with an explicit length, since the one taking
        // only a pointer would stop at the first NUL.
        std::string bytes;
        int preferred;
        std::string text;
    };
    // Literals are split where an escape is followed by a hex digit, because \xFEA would be read
    // as one escape. In the surrogate case the four bytes after the mark are the units D83D and
    // DE00: 0x10000 + (0x3D << 10) + 0x200 = U+1F600. In the odd case the unit 0041 is complete
    // and the single byte left over is dropped.
    const Case cases[] = {
        {"little-endian mark",
         std::string("\xFF\xFE"
                     "A\0B\0",
                     6),
         -1, "AB"},
        {"big-endian mark", std::string("\xFE\xFF\0A\0B", 6), -1, "AB"},
        {"odd trailing byte",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         -1, "A"},
        {"surrogate pair", std::string("\xFF\xFE=\xD8\0\xDE", 6), -1, "\U0001F600"},
        {"UTF-8 mark and declaration", "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\xC3\xA9", -1,
         "<?xml version='1.0' encoding='UTF-8'?>\u00E9"},
        {"declared iso-8859-2", "<?xml version='1.0' encoding='iso-8859-2'?>\xB1", -1,
         "<?xml version='1.0' encoding='iso-8859-2'?>\u0105"},
        {"declared windows-1251 unquoted", "<?xml encoding=windows-1251?>\xCF", -1,
         "<?xml encoding=windows-1251?>\u041F"},
        {"meta tag Shift_JIS",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">\x82\xA0", -1,
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">\u3042"},
        {"declaration beats preference", "<?xml encoding='windows-1251'?>\xCF", 1252,
         "<?xml encoding='windows-1251'?>\u041F"},
        {"unknown declaration, preferred", "<?xml encoding='utf-16'?>\xE9", 1252,
         "<?xml encoding='utf-16'?>\u00E9"},
        {"unknown declaration, then UTF-8", "<?xml encoding='koi8-ru'?>\xE9", -1,
         "<?xml encoding='koi8-ru'?>\uFFFD"},
        {"preferred code page", "\xCF\xF0", 1251, "\u041F\u0440"},
        {"unsupported preferred code page", "\xC3\xA9", 12345, "\u00E9"},
        {"plain UTF-8 with a mark", "\xEF\xBB\xBFx", -1, "x"},
        {"plain UTF-8", "caf\xC3\xA9", -1, "caf\u00E9"},
        // A declared UTF-8 that is not UTF-8 is read as Mac Roman, not converted lossily.
        {"declared UTF-8 but invalid", "<?xml encoding='utf-8'?>\x8E\xE9", -1,
         "<?xml encoding='utf-8'?>\u00E9\u00C8"},
        {"empty", "", -1, ""},
        {"mark only, UTF-8", "\xEF\xBB\xBF", -1, ""},
        {"mark only, UTF-16", "\xFF\xFE", -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decoded(c.bytes, c.preferred), c.text) << c.what;
    }
}

TEST(ZebReadFile, MalformedUtf16FallsThroughInsteadOfThrowing) {
    // A mark followed by a lone low surrogate: the UTF-16 step fails and UTF-8 substitutes.
    const std::string text =
        Decoded(std::string("\xFF\xFE\x00\xDC"
                            "A\0",
                            6));
    EXPECT_FALSE(text.empty());
    // FF and FE never occur in UTF-8, and DC opens a two-byte sequence that the NUL or the letter
    // after it cannot complete, so a replacement character has to appear. How many appear is left
    // open.
    EXPECT_NE(text.find("\uFFFD"), std::string::npos);
    // The preferred code page is read, never written.
    int preferred = 1252;
    // Passed as a variable and not as a literal, so that a parameter taken by reference would
    // reveal a write.
    ZebReadFile(BufferOf("\xE9"), preferred);
    EXPECT_EQ(preferred, 1252);
}

TEST(ZebReadFile, Utf16DecodesLikeTheStringTypeInBothByteOrders) {
    // Random unit sequences, heavy on ASCII runs (the fast path) and on the units with rules of their
    // own: pairs, lone surrogates, U+FFFE and U+FFFF, NUL.
    const char16_t special[] = {0xD83D, 0xDE00, 0xDC00, 0xD800, 0xFFFE, 0xFFFF,
                                0x0000, 0x00E9, 0x07FF, 0x0800, 0x30A2};
    // The fixed seed gives the same sequence on each run, so the round number printed on failure
    // is enough to find the input again.
    std::mt19937 random(41);
    int decoded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::u16string units;
        // Counts draws, not units: a draw of the emoji appends two units, so 39 draws can give up
        // to 78.
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            // Of 16 outcomes, 10 give printable ASCII (0x20 to 0x7E), 4 a complete surrogate pair
            // and 2 one of the special units.
            const unsigned roll = random() % 16;
            if (roll < 10) {
                units.push_back(static_cast<char16_t>(0x20 + random() % 0x5F));
            } else if (roll < 14) {
                units += u"\U0001F600";
            } else {
                // Two special draws in a row can form a valid pair by chance, such as D83D then
                // DE00. The generator therefore cannot tell whether its units are well formed; the
                // string constructor below decides that.
                units.push_back(special[random() % std::size(special)]);
            }
        }
        std::string little = "\xFF\xFE";
        std::string big = "\xFE\xFF";
        // Each unit is written low byte first after FF FE and high byte first after FE FF: 0x30A2
        // becomes A2 30 in one and 30 A2 in the other.
        for (char16_t unit : units) {
            little += static_cast<char>(unit & 0xFF);
            little += static_cast<char>(unit >> 8);
            big += static_cast<char>(unit >> 8);
            big += static_cast<char>(unit & 0xFF);
        }
        std::string expected;
        // Only the reference conversion sits inside the try block. An exception thrown by the
        // decoder itself is not caught here and fails the test.
        try {
            expected = QZString(units.data(), static_cast<int>(units.size())).ToStdString();
        } catch (const QZString::InvalidEncoding&) {
            // Malformed UTF-16 falls through to the later steps; both byte orders must still decode.
            EXPECT_FALSE(Decoded(little).empty());
            EXPECT_FALSE(Decoded(big).empty());
            continue;
        }
        ++decoded;
        ASSERT_EQ(Decoded(little), expected) << round;
        ASSERT_EQ(Decoded(big), expected) << round;
    }
    // Guards against a run that passes because nearly all rounds went down the malformed branch,
    // where no text is compared.
    EXPECT_GT(decoded, 1000);
}

// SetUp asks for a folder before each test, and Write must come after it because it builds its
// path from m_folder.
class ZebReadFileOnDisk : public testing::Test {
protected:
    void SetUp() override { m_folder = qztest::MakeTempDir("read"); }
    QZString Write(const std::string& name, const std::string& bytes) {
        const std::string path = m_folder + "/" + name;
        // Binary mode keeps CR LF and Ctrl+Z as given. The stream is a temporary, so it is flushed
        // and closed at the end of this statement, before the path is handed to a reader.
        std::ofstream(path, std::ios::binary) << bytes;
        return QZString(path.c_str());
    }
    std::string m_folder;
};

TEST_F(ZebReadFileOnDisk, ReadsWholeFilesThroughTheDecoder) {
    const int none = -1;
    EXPECT_STREQ(ZebReadTextFile(Write("latin.txt", "\xE9t\xE9"), 1252).c_str(), "\u00E9t\u00E9");
    EXPECT_STREQ(ZebReadTextFile(Write("utf16.txt", std::string("\xFF\xFE"
                                                                "h\0i\0",
                                                                6)),
                                 none)
                     .c_str(),
                 "hi");
    // A path with a forbidden character is refused without touching the file system, even when
    // such a file exists.
    const QZString piped = Write("a|b.txt", "content");
    EXPECT_STREQ(ZebReadTextFile(piped, none).c_str(), "");
    EXPECT_FALSE(ZebIsReadableFile(piped));
    // Refused, missing and folder paths all give the same empty text as an empty file.
    // ZebReadFileToString below tells failure apart through its result.
    EXPECT_STREQ(ZebReadTextFile(QZString((m_folder + "/missing").c_str()), none).c_str(), "");
    EXPECT_STREQ(ZebReadTextFile(QZString(m_folder.c_str()), none).c_str(), "");

    // Preset so that the failed read can be seen to leave the caller's text alone.
    QZString text("untouched");
    EXPECT_FALSE(ZebReadFileToString(QZString((m_folder + "/missing").c_str()), text));
    EXPECT_STREQ(text.c_str(), "untouched");
    EXPECT_TRUE(ZebReadFileToString(Write("plain.txt", "caf\xC3\xA9"), text));
    EXPECT_STREQ(text.c_str(), "caf\u00E9");

    EXPECT_TRUE(ZebIsReadableFile(Write("empty.txt", "")));
    EXPECT_FALSE(ZebIsReadableFile(QZString()));
    EXPECT_FALSE(ZebIsReadableFile(QZString(m_folder.c_str())));  // a folder is no readable file
    EXPECT_FALSE(ZebIsReadableFile(QZString((m_folder + "/missing").c_str())));
}

std::string Repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Bytes the caller gives up decode exactly as bytes it keeps, and the character count is that of
// the text; the text takes over their block only where it is the bytes as they stand. Files read
// the same way, after their text-mode rules (CR LF to LF, the end at Ctrl+Z, none for UTF-16).
TEST_F(ZebReadFileOnDisk, GivenUpBytesDecodeAsKeptOnes) {
    struct Case {
        const char* what;
        std::string bytes;
        int preferred;
        std::string text;
        // True when the text must begin at the very address of the given buffer. This holds even
        // for UTF-8 with a mark, so there the bytes after the mark have to end up at the front of
        // the block.
        bool sameBlock;
        std::optional<std::string> fileText;  // when the file's text-mode rules change it
    };
    const std::string latinLine =
        "caf\xE9 na\xEFve \x80"
        "5\r\n";
    const std::string latinText = "caf\u00E9 na\u00EFve \u20AC5\r\n";
    const std::string utf8Line =
        "Stra\xC3\x9F"
        "e \xE2\x82\xAC \xF0\x9F\x98\x80\n";
    // The invalid forms give one U+FFFD per byte: two for C0 80 and three for ED A0 80. In the
    // Ctrl+Z case only a CR directly before an LF is dropped in the file, so CR CR LF becomes CR
    // LF, and everything from 1A on is cut. The long inputs have 700 lines of 15 or 17 bytes,
    // which is 10500 and 11900 bytes.
    const Case cases[] = {
        {"ASCII under windows-1252", "plain <b>ascii</b>", 1252, "plain <b>ascii</b>", true, {}},
        {"ASCII without a preference", "plain", -1, "plain", true, {}},
        {"UTF-8", "caf\xC3\xA9", -1, "caf\u00E9", true, {}},
        {"UTF-8 preferred", "caf\xC3\xA9", 65001, "caf\u00E9", true, {}},
        {"undeclared UTF-8 under windows-1252", "caf\xC3\xA9", 1252, "caf\u00C3\u00A9", false, {}},
        {"windows-1252", "caf\xE9 \x80", 1252, "caf\u00E9 \u20AC", false, {}},
        {"code page 437", "caf\x82", 437, "caf\u00E9", false, {}},
        {"UTF-16 with a mark",
         std::string("\xFF\xFE"
                     "A\0\r\0\n\0\xE9\0",
                     10),
         -1,
         "A\r\n\u00E9",
         false,
         {}},
        {"big-endian UTF-16 with a mark",
         std::string("\xFE\xFF\0A\xD8\x3D\xDE\x00", 8),
         1252,
         "A\U0001F600",
         false,
         {}},
        {"invalid UTF-8", "a\xE9z", -1, "a\uFFFDz", false, {}},
        {"lax UTF-8", "a\xC0\x80z", -1, "a\uFFFD\uFFFDz", false, {}},
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF"
         "abc",
         -1,
         "abc",
         true,
         {}},
        {"declared UTF-8",
         "<?xml encoding='utf-8'?>\xC3\xA9",
         1252,
         "<?xml encoding='utf-8'?>\u00E9",
         true,
         {}},
        {"declared iso-8859-7",
         "<?xml encoding='iso-8859-7'?>\xE1",
         1252,
         "<?xml encoding='iso-8859-7'?>\u03B1",
         false,
         {}},
        {"empty", "", 1252, "", false, {}},
        {"CR LF and Ctrl+Z",
         "a\r\nb\r\r\n\x1A"
         "c",
         1252,
         "a\r\nb\r\r\n\x1A"
         "c",
         true, "a\nb\r\n"},
        {"long windows-1252", Repeated(latinLine, 700), 1252, Repeated(latinText, 700), false,
         Repeated("caf\u00E9 na\u00EFve \u20AC5\n", 700)},
        {"long UTF-8", Repeated(utf8Line, 700), -1, Repeated(utf8Line, 700), true, {}},
        {"long UTF-8 with one lax form at the end",
         Repeated(utf8Line, 700) + "\xED\xA0\x80",
         -1,
         Repeated(utf8Line, 700) + "\uFFFD\uFFFD\uFFFD",
         false,
         {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QZBuffer kept = BufferOf(c.bytes);
        const QZString fromKept = ZebReadFile(kept, c.preferred);
        EXPECT_EQ(fromKept.ToStdString(), c.text);

        QZBuffer given;
        // One byte more than the data leaves room for the terminator that c_str() needs, so the
        // text can take over the block without growing it.
        given.Reserve(static_cast<int>(c.bytes.size()) + 1);
        given.Assign(c.bytes.data(), static_cast<int>(c.bytes.size()));
        // Taken after Assign, which may move the data, and before the buffer is given up.
        const unsigned char* block = given.GetData();
        const QZString fromGiven = ZebReadFile(std::move(given), c.preferred);
        EXPECT_EQ(fromGiven.ToStdString(), c.text);
        // Required in all cases, including those where the text was converted into a block of its
        // own.
        EXPECT_TRUE(given.IsEmpty());
        EXPECT_EQ(fromGiven.GetLength(), QZString(std::string_view(c.text)).GetLength());
        EXPECT_EQ(fromKept.GetLength(), fromGiven.GetLength());
        // The null check keeps an empty buffer without a block from counting as a match.
        EXPECT_EQ(block != nullptr && reinterpret_cast<const unsigned char*>(fromGiven.c_str()) == block,
                  c.sameBlock);

        const QZString path = Write("case" + std::to_string(index++) + ".txt", c.bytes);
        EXPECT_EQ(ZebReadTextFile(path, c.preferred).ToStdString(), c.fileText.value_or(c.text));
    }
}

// Judges the string alone; none of these paths has to exist. The wildcards ? and * pass, as does
// the empty path, although ZebIsReadableFile refuses an empty one.
TEST(ZebReadFile, PathCleanliness) {
    struct Case {
        const char* path;
        bool clean;
    };
    const Case cases[] = {
        {"", true},
        {"/a/b c/d.js", true},
        {"what?.txt", true},
        {"*.js", true},
        {"a|b", false},
        {"a<b", false},
        {"a>b", false},
        {"say\"hi\"", false},
        {"tab\there", false},
        {"line\nbreak", false},
        {"caf\u00E9\u3042", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZebIsPathClean(QZString(c.path)), c.clean) << c.path;
    }
}

TEST(ZebReadFile, MainFileEncodingStartsUnset) {
    // Holds only while nothing in this process has set the encoding. The 1252 set below stays
    // behind, so a test that needs the unset state cannot run after this one in the same process.
    EXPECT_EQ(ZebGetMainFileEncoding(), -1);
    ZebSetMainFileEncoding(1252);
    EXPECT_EQ(ZebGetMainFileEncoding(), 1252);
}

}  // namespace
