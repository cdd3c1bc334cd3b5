/*
 * Puts a growable byte buffer through growth, copying, appending, cutting, replacing, byte
 * swapping, hex output and file reading. Most cases build a buffer from a std::string, run one
 * operation and turn the result back into a std::string of the same length, so zero bytes take
 * part in the comparison. Operations whose source lies inside the buffer itself get their own
 * checks, because the block may move or shift while it is being read. The file tests write real
 * files into temporary folders first.
 */
#include "core/QZBuffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/QZString.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::string Bytes(const QZBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.GetData()), static_cast<size_t>(b.GetLength()));
}

// Leaves spare capacity behind the bytes, which the copy test relies on.
QZBuffer Make(const std::string& s) {
    QZBuffer b;
    b.Append(s.data(), static_cast<int>(s.size()));
    return b;
}

std::string WriteFile(const std::string& dir, const std::string& name, const std::string& content) {
    const std::string path = dir + "/" + name;
    // Binary mode keeps CR LF as given. The stream is a temporary, so the file is flushed and
    // closed before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

TEST(QZBufferTest, GrowthKeepsContentAndReallocatesRarely) {
    QZBuffer b;
    EXPECT_EQ(b.GetData(), nullptr);
    b.SetLength(10);
    EXPECT_EQ(b.GetLength(), 10);
    EXPECT_EQ(b.GetCapacity(), 10 + QZBuffer::kGrowthSlack);

    QZBuffer grown;
    int reallocations = 0;
    const unsigned char* last = nullptr;
    for (int i = 0; i < 1 << 20; ++i) {
        grown.AppendByte(static_cast<unsigned char>(i * 7));
        // A changed address counts as a reallocation. The first block counts too, because last
        // starts as null.
        if (grown.GetData() != last) {
            ++reallocations;
            last = grown.GetData();
        }
        ASSERT_LE(grown.GetLength(), grown.GetCapacity());
    }
    EXPECT_LE(reallocations, 12);
    // 4099 * 7 is 21 modulo 256, so neighbouring samples expect different bytes and a shifted
    // block would show.
    for (int i = 0; i < 1 << 20; i += 4099) {
        ASSERT_EQ(*grown.At(i), static_cast<unsigned char>(i * 7));
    }

    // Length 0 gives the block back instead of keeping its capacity, so pointers taken earlier are
    // dead from here on.
    grown.SetLength(0);
    EXPECT_EQ(grown.GetData(), nullptr);
    EXPECT_EQ(grown.GetCapacity(), 0);
}

TEST(QZBufferTest, CopiesAreExactAndIndependent) {
    QZBuffer a = Make("hello");
    // Without spare room in the source, the check for an exact capacity in the copy would prove
    // nothing.
    ASSERT_GT(a.GetCapacity(), 5);
    QZBuffer b(a);
    EXPECT_EQ(b.GetCapacity(), 5);
    EXPECT_EQ(Bytes(b), "hello");
    *b.At(0) = 'j';
    EXPECT_EQ(Bytes(a), "hello");

    QZBuffer c;
    c = b;
    EXPECT_EQ(c.GetCapacity(), 5);
    EXPECT_EQ(Bytes(c), "jello");
    // Self-assignment goes through a reference. An assignment that freed its block before copying
    // would lose the text here.
    const QZBuffer& alias = c;
    c = alias;
    EXPECT_EQ(Bytes(c), "jello");
    c = QZBuffer();
    EXPECT_EQ(c.GetData(), nullptr);
}

TEST(QZBufferTest, AtThrowsOutsideTheBytes) {
    QZBuffer empty;
    EXPECT_THROW(empty.At(0), QZBuffer::OutOfRange);
    QZBuffer b = Make("abc");
    EXPECT_EQ(*b.At(2), 'c');
    // The limit is the length, not the capacity: index 3 is refused for three bytes even if the
    // block reaches further.
    EXPECT_THROW(b.At(3), QZBuffer::OutOfRange);
    EXPECT_THROW(b.At(-1), QZBuffer::OutOfRange);
    const QZBuffer& constant = b;
    EXPECT_THROW(constant.At(3), QZBuffer::OutOfRange);
}

TEST(QZBufferTest, AppendForms) {
    QZBuffer b;
    // Null sources and counts of zero or less are ignored without an error, and none of them
    // allocates a block.
    b.Append(nullptr, 5);
    b.Append("x", 0);
    b.Append("x", -1);
    b.Append(static_cast<const char*>(nullptr));
    b.Append("");
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_EQ(b.GetData(), nullptr);

    b.Append("ab");
    // The explicit count carries the zero byte along, while the form without a count stops at it.
    // The total is 2 + 3 + 2 + 1 = 8 bytes.
    b.Append("c\0d", 3);
    b += Make("ef");
    b.AppendByte(0xFF);
    EXPECT_EQ(Bytes(b), std::string("abc\0def\xFF", 8));
}

TEST(QZBufferTest, AppendingItselfOrItsOwnBytesSurvivesReallocation) {
    // Fill to the capacity exactly, so that the self-append must move the block.
    QZBuffer b = Make("0123456789");
    b.SetLength(b.GetCapacity());
    std::memset(b.GetData(), 'x', static_cast<size_t>(b.GetLength()));
    const std::string before = Bytes(b);
    b.Append(b);
    EXPECT_EQ(Bytes(b), before + before);

    QZBuffer c = Make("abcdef");
    c.SetLength(c.GetCapacity());
    std::memcpy(c.GetData(), "abcdef", 6);
    const int length = c.GetLength();
    // The source lies in a full block that must be replaced to make room, so the three bytes have
    // to be copied before the old block goes.
    c.Append(c.GetData() + 1, 3);
    EXPECT_EQ(c.GetLength(), length + 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(c.GetData()) + length, 3), "bcd");
}

TEST(QZBufferTest, AssignCopiesAndReturnsLength) {
    QZBuffer b = Make("something longer");
    EXPECT_EQ(b.Assign("xyz", 3), 3);
    EXPECT_EQ(Bytes(b), "xyz");
    // A part of itself.
    QZBuffer c = Make("0123456789");
    // Source bytes 4 to 8 overlap target bytes 0 to 4 at byte 4, so the copy must tolerate
    // overlap.
    EXPECT_EQ(c.Assign(c.GetData() + 4, 5), 5);
    EXPECT_EQ(Bytes(c), "45678");
    // A null source empties the buffer here, whereas Append ignores it.
    EXPECT_EQ(c.Assign(nullptr, 4), 0);
    EXPECT_EQ(c.GetLength(), 0);
}

// The count is clipped at the end, so position 4 with count 100 removes two bytes. A position
// outside the bytes, or a count of 0, changes nothing.
TEST(QZBufferTest, DeleteClipsAndFrees) {
    struct Case {
        int pos, n;
        const char* expected;
    } cases[] = {
        {1, 2, "adef"},    {4, 100, "abcd"}, {6, 1, "abcdef"}, {7, 1, "abcdef"},
        {-1, 2, "abcdef"}, {2, 0, "abcdef"}, {0, 6, ""},       {0, 99, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + "," + std::to_string(c.n));
        QZBuffer b = Make("abcdef");
        b.Delete(c.pos, c.n);
        EXPECT_EQ(Bytes(b), c.expected);
        if (*c.expected == '\0') {
            EXPECT_EQ(b.GetData(), nullptr);
        }
    }
}

// Unlike Delete, a range that runs past the end is refused, not clipped. Count 0 inserts, and
// position 6 of six bytes is still valid as the place to append.
TEST(QZBufferTest, ReplaceGrowsShrinksAndChecksRange) {
    struct Case {
        int pos, n;
        const char* with;
        const char* expected;
    } cases[] = {
        {1, 2, "XYZW", "aXYZWdef"}, {1, 3, "X", "aXef"},    {2, 2, "", "abef"},
        {0, 0, "<", "<abcdef"},     {6, 0, ">", "abcdef>"}, {0, 6, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        QZBuffer b = Make("abcdef");
        b.Replace(c.pos, c.n, c.with, static_cast<int>(std::strlen(c.with)));
        EXPECT_EQ(Bytes(b), c.expected);
    }
    QZBuffer b = Make("abcdef");
    EXPECT_THROW(b.Replace(-1, 1, "x", 1), QZBuffer::OutOfRange);
    // 4 + 3 is 7, one past the six bytes. The next call fails on its position alone, although it
    // removes nothing.
    EXPECT_THROW(b.Replace(4, 3, "x", 1), QZBuffer::OutOfRange);
    EXPECT_THROW(b.Replace(7, 0, "x", 1), QZBuffer::OutOfRange);
    EXPECT_EQ(Bytes(b), "abcdef");

    // The replacement comes from the bytes being shifted.
    b.Replace(0, 1, b.GetData() + 2, 4);
    // The inserted "cdef" is old bytes 2 to 5 as they stood before the tail moved up by three;
    // "bcdef" is what was left of the original.
    EXPECT_EQ(Bytes(b), "cdefbcdef");
}

// An empty buffer is refused as well, although 0 is even. A refusal leaves the bytes alone.
TEST(QZBufferTest, SwapBytePairsNeedsAnEvenLength) {
    QZBuffer odd = Make("abc");
    EXPECT_FALSE(odd.SwapBytePairs());
    EXPECT_EQ(Bytes(odd), "abc");
    QZBuffer empty;
    EXPECT_FALSE(empty.SwapBytePairs());
    QZBuffer even = Make("abcd");
    EXPECT_TRUE(even.SwapBytePairs());
    EXPECT_EQ(Bytes(even), "badc");
}

TEST(QZBufferTest, ToHexWritesUpperCaseDigits) {
    EXPECT_EQ(Bytes(Make(std::string("\x00\x0A\xAB\xFF", 4)).ToHex()), "000AABFF");
    EXPECT_EQ(QZBuffer().ToHex().GetLength(), 0);
}

// In text, CR LF becomes LF and Ctrl+Z ends the content, while a CR without LF stays. The result
// is not scanned again: CR CR LF gives CR LF.
TEST(QZBufferTest, ReadFileAppliesTextRulesOnlyWithoutUtf16Mark) {
    const std::string dir = qztest::MakeTempDir("read");
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    } cases[] = {
        {"crlf", "a\r\nb", "a\nb"},
        {"lone-cr", "a\rb\r", "a\rb\r"},
        {"cr-crlf", "\r\r\n", "\r\n"},
        {"ctrl-z",
         "ab\x1A"
         "cd",
         "ab"},
        {"empty", "", ""},
        // 'К' (U+041A) and CR LF in UTF-16LE: the bytes 1A, 0D 00 0A 00 must survive.
        {"utf16le", std::string("\xFF\xFE\x1A\x04\x0D\x00\x0A\x00", 8),
         std::string("\xFF\xFE\x1A\x04\x0D\x00\x0A\x00", 8)},
        {"utf16be", std::string("\xFE\xFF\x04\x1A\x00\x0D\x00\x0A", 8),
         std::string("\xFE\xFF\x04\x1A\x00\x0D\x00\x0A", 8)},
        {"utf8-bom", "\xEF\xBB\xBFx\r\ny", "\xEF\xBB\xBFx\ny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile(dir, c.name, c.content);
        QZBuffer b;
        ASSERT_TRUE(b.ReadFile(QZString(path.c_str()).c_wstr()));
        EXPECT_EQ(Bytes(b), c.expected);
        QZBuffer viaString;
        ASSERT_TRUE(viaString.ReadFile(QZString(path.c_str())));
        EXPECT_EQ(Bytes(viaString), c.expected);
    }
}

TEST(QZBufferTest, ReadFileTextRulesAgreeWithAByteWalk) {
    // CR, LF and Ctrl+Z in runs at many offsets, against the rule applied one byte at a time.
    const auto byteWalk = [](const std::string& in) {
        std::string out;
        // Stops at the first Ctrl+Z. A CR is dropped only if the next input byte is LF, so a CR at
        // the very end stays.
        for (std::size_t i = 0; i < in.size() && in[i] != '\x1A'; ++i) {
            if (!(in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')) {
                out.push_back(in[i]);
            }
        }
        return out;
    };
    const std::string dir = qztest::MakeTempDir("textrules");
    const std::string pieces[] = {"\r\n",     "\r",   "\r\r\n\r",     "\n\r",
                                  "\r\x1A\n", "\x1A", "\r\n\r\n\r\n", "\r\n\x1A\r\n"};
    int file = 0;
    for (const std::string& piece : pieces) {
        // Offsets 0 to 18 put the special bytes at different alignments, so a reader that works on
        // several bytes at once meets them at each position in its block.
        for (int offset = 0; offset < 20; offset += 3) {
            for (const std::string& tail : {std::string(), std::string("tail"), std::string("\r")}) {
                const std::string content =
                    std::string(static_cast<std::size_t>(offset), 'x') + piece + "mid" + piece + tail;
                const std::string path = WriteFile(dir, "f" + std::to_string(file++), content);
                QZBuffer b;
                ASSERT_TRUE(b.ReadFile(QZString(path.c_str())));
                EXPECT_EQ(Bytes(b), byteWalk(content)) << ::testing::PrintToString(content);
            }
        }
    }
}

TEST(QZBufferTest, ReadFileRefusesWhatIsNotARegularFile) {
    const std::string dir = qztest::MakeTempDir("refuse");
    const std::string fifo = dir + "/fifo";
    // No writer ever opens this pipe, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string tooLong = "/" + std::string(5000, 'a');
    const char* paths[] = {dir.c_str(), fifo.c_str(), "/nonexistent/file", "", tooLong.c_str()};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        QZBuffer b = Make("old content");
        // A failed read also discards the old content, so callers cannot mistake it for the
        // file's.
        EXPECT_FALSE(b.ReadFile(QZString(path)));  // A FIFO must not block the reader.
        EXPECT_EQ(b.GetLength(), 0);
    }
    QZBuffer b = Make("old");
    EXPECT_FALSE(b.ReadFile(static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ(b.GetLength(), 0);

    // A path with a zero character in it names no file, even when the part before it does.
    const std::string existing = WriteFile(dir, "script", "secret");
    const std::string embedded = existing + std::string(1, '\0') + ".js";
    QZBuffer nul = Make("old");
    // The explicit length keeps the zero character in the path. Cut at that zero, the path would
    // name the existing file and the read would succeed.
    EXPECT_FALSE(nul.ReadFile(QZString(embedded.data(), static_cast<int>(embedded.size()))));
    EXPECT_EQ(nul.GetLength(), 0);
    EXPECT_TRUE(nul.ReadFile(QZString(existing.c_str())));
}

}  // namespace
