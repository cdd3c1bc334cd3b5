// The two signature formats: where each is found, what it signs, and what it must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "tests/updatesvc/support/TestFiles.h"
#include "tests/updatesvc/support/TestSigner.h"
#include "updatesvc/sig/DiskFile.h"
#include "updatesvc/sig/SignatureCheck.h"

namespace updsvc {
namespace {

using test::TestSigner;

// Builds files with valid, damaged and misplaced signatures and checks which of them verify under
// the test key. Most tests hand a table of cases to ExpectVerdicts, which writes them to files and
// verifies those; the others call the steps below it directly: locating a signature, decoding
// hexadecimal digits and digesting text. A binary signature is a 48-byte trailer over every byte
// before it. A text signature is a 96-byte block over the printable bytes before it, and it
// tolerates a short blank tail.
struct FormatCase {
    const char* name;
    std::string bytes;
    bool verifies;
};

class SignatureFormatTest : public ::testing::Test {
protected:
    const TestSigner& signer = TestSigner::TestKey();
    const std::string dir = qztest::MakeTempDir("sig");

    // A wrong verdict is recorded under the case's name and the loop goes on, so one run shows all
    // failing cases.
    void ExpectVerdicts(const std::vector<FormatCase>& cases) {
        int n = 0;
        for (const FormatCase& c : cases) {
            const std::string path = dir + "/case" + std::to_string(++n);
            test::WriteFile(path, c.bytes);
            EXPECT_EQ(VerifyFileSignature(path, signer.PublicKey()), c.verifies) << c.name;
        }
    }

    // Works on its own copy, so the caller's valid bytes can be used again. `at` must lie inside
    // the string.
    static std::string Flip(std::string bytes, std::size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    }
};

TEST_F(SignatureFormatTest, BinaryTrailerSignsEveryByteBeforeIt) {
    // The 7 extra bytes leave a partial piece at the end, so the digest cannot rely on full
    // chunks.
    const std::string big = test::PseudoRandomBytes(1024 * 1024 + 7, 1);  // spans digest chunks
    const std::string hello = signer.SignBinary("hello, world");
    const std::string empty = signer.SignBinary("");
    // 48 is 20 bytes of r, 20 bytes of s and 8 bytes of magic. Counted from the end, r therefore
    // starts at 48 and s at 28, the two places damaged below.
    ASSERT_EQ(empty.size(), 48U);
    std::string signedBig = signer.SignBinary(big);
    std::string badR = hello;
    badR[hello.size() - 48] ^= 0x40;
    std::string badS = hello;
    badS[hello.size() - 28] ^= 0x01;

    ExpectVerdicts({
        {"48-byte file, empty signed part", empty, true},
        {"short content", hello, true},
        {"content over several chunks", signedBig, true},
        {"a content byte changed", Flip(signedBig, 512 * 1024), false},
        {"the first byte changed", Flip(hello, 0), false},
        {"r changed", badR, false},
        {"s changed", badS, false},
        {"trailer cut by one byte", hello.substr(0, hello.size() - 1), false},
        {"a byte after the trailer", hello + "\n", false},
        {"a byte removed before the trailer", hello.substr(1), false},
    });
}

TEST_F(SignatureFormatTest, TextBlockSignsOnlyPrintableBytes) {
    const std::string script = "#!/bin/sh\r\necho \"update\"\r\n\texit 0\r\n# ";
    // The signature covers just the printable part, so this one block fits each variant below
    // whose printable bytes are the same.
    const std::string block = TestSigner::TextBlock(signer.SignMessage(TestSigner::TextPart(script)));
    auto withPart = [&](std::string part, std::string after = "\r\n") { return part + block + after; };

    std::string lfOnly = "#!/bin/sh\necho \"update\"\n\texit 0\n# ";
    std::string noTabs = "#!/bin/sh\r\necho \"update\"\r\nexit 0\r\n# ";
    // Adds the bytes C3, A4 and 80, which the text digest skips, so the signature still holds.
    std::string highBytes = "#!/bin/sh\r\necho \"upda\xC3\xA4te\"\r\n\texit 0\r\n\x80# ";
    std::string changed = "#!/bin/sh\r\necho \"updatE\"\r\n\texit 0\r\n# ";
    std::string lowerHex = block;
    // Offsets 8 to 87 are the 80 hexadecimal digits of the 40 signature bytes. The 8-byte magics
    // on both sides make up the 96 and must keep their case.
    for (std::size_t i = 8; i < 88; ++i) lowerHex[i] = static_cast<char>(std::tolower(lowerHex[i]));

    // The blank tail may have at most 99 bytes: 97 spaces with CR LF pass, 98 with CR LF do not.
    // Text after the block is outside the signature, so anything but blanks there has to fail.
    ExpectVerdicts({
        {"as signed", withPart(script), true},
        {"CR LF turned into LF", withPart(lfOnly), true},
        {"tabs removed", withPart(noTabs), true},
        {"bytes 0x80 and above inserted", withPart(highBytes), true},
        {"a printable byte changed", withPart(changed), false},
        {"lower-case hexadecimal digits", script + lowerHex + "\n", true},
        {"nothing after the block", withPart(script, ""), true},
        {"99 blank bytes after the block", withPart(script, std::string(97, ' ') + "\r\n"), true},
        {"100 blank bytes after the block", withPart(script, std::string(98, ' ') + "\r\n"), false},
        {"Ctrl+Z and NUL after the block", withPart(script, std::string("\r\n\x1A\0", 4)), true},
        {"a command after the block", withPart(script, "\nrm -rf /\n"), false},
        {"a digit of the block changed", Flip(withPart(script), script.size() + 20), false},
    });
}

TEST_F(SignatureFormatTest, TextBlockBoundaries) {
    // With nothing before the block, the signature is over an empty message and the block starts
    // at offset 0, the earliest place possible.
    const std::string pure = TestSigner::TextBlock(signer.SignMessage(""));
    // The file has 18 bytes, so a 96-byte block that ends with this magic would start at -78. The
    // reader must notice this before it subtracts in unsigned numbers.
    std::string tooEarly = "0123456789" + std::string(kTextMagic, 8);  // block would start before 0

    ExpectVerdicts({
        {"a bare 96-byte block over an empty signed part", pure, true},
        {"opening magic missing", std::string(8, 'x') + pure.substr(8), false},
        {"closing magic too close to the start", tooEarly, false},
        {"no magic at all", std::string(200, 'A'), false},
    });
}

TEST_F(SignatureFormatTest, BinaryTrailerDecidesWhenBothFormatsArePresent) {
    const std::string text = signer.SignText("echo both\n# ");
    std::string brokenText = text;
    // Swapping '0' and '1' makes sure that the digit changes and yet stays a valid one.
    brokenText[text.size() - 20] = brokenText[text.size() - 20] == '0' ? '1' : '0';
    // A binary trailer whose magic is there but whose signature is wrong.
    std::string brokenBinary = text + std::string(40, '\x11') + std::string(kBinaryMagic, 8);

    // In the first case the trailer signs the damaged text as plain bytes, so the damage does not
    // matter. In the second the magic at the end selects the binary format, and its failure is
    // final.
    ExpectVerdicts({
        {"valid binary trailer over a broken text block", signer.SignBinary(brokenText), true},
        {"broken binary trailer after a valid text block", brokenBinary, false},
    });
}

TEST_F(SignatureFormatTest, ShortFilesHaveNoSignature) {
    // The last entry is one byte short of a whole binary trailer; the two before it are a magic
    // with nothing else.
    const std::vector<std::string> files = {
        "",
        "abcdefg",
        std::string(kBinaryMagic, 8),
        std::string(kTextMagic, 8),
        std::string(39, 'z') + std::string(kBinaryMagic, 8),  // 47 bytes
    };
    int n = 0;
    for (const std::string& bytes : files) {
        const std::string path = dir + "/short" + std::to_string(++n);
        test::WriteFile(path, bytes);
        DiskFile file;
        // Even the empty file must open, so that the failure comes from locating the signature.
        ASSERT_TRUE(file.Open(path));
        Signature signature{};
        SignatureKind kind{};
        std::uint64_t signedLength = 0;
        EXPECT_FALSE(LocateSignature(file, signature, kind, signedLength)) << bytes.size() << " bytes";
    }
}

TEST_F(SignatureFormatTest, LocateReportsKindAndSignedLength) {
    struct Expect {
        std::string bytes;
        SignatureKind kind;
        std::uint64_t signedLength;
    };
    // The signed length counts the raw bytes before the block, so "abc", the newline, "#" and the
    // space give 6, although the digest skips the newline.
    const std::string textFile = signer.SignText("abc\n# ", "\r\n");
    const std::vector<Expect> cases = {
        {signer.SignBinary("12345"), SignatureKind::Binary, 5},
        {textFile, SignatureKind::Text, 6},
    };
    int n = 0;
    for (const Expect& c : cases) {
        const std::string path = dir + "/locate" + std::to_string(++n);
        test::WriteFile(path, c.bytes);
        DiskFile file;
        ASSERT_TRUE(file.Open(path));
        Signature signature{};
        SignatureKind kind{};
        std::uint64_t signedLength = 0;
        ASSERT_TRUE(LocateSignature(file, signature, kind, signedLength));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(signedLength, c.signedLength);
    }
}

// Leading blanks and signs are accepted and reading stops at the first character that is no digit,
// so "1g" gives 1 and "g1" gives 0 instead of an error.
TEST(HexToBytesTest, ReadsPairsAsStrtoulDoes) {
    const struct {
        const char* pair;
        std::uint8_t value;
    } cases[] = {
        {"0A", 0x0A}, {"ff", 0xFF}, {"7f", 0x7F}, {" 1", 0x01},
        {"+1", 0x01}, {"-1", 0xFF},  // strtoul negates: ULONG_MAX, whose low byte is kept
        {"1g", 0x01}, {"g1", 0x00}, {"0x", 0x00}, {"zz", 0x00},
    };
    for (const auto& c : cases) {
        // Zero is an expected result in some cases, so the byte starts as 0xAA to reveal a call
        // that writes nothing.
        std::uint8_t out = 0xAA;
        HexToBytes(&out, 1, c.pair);
        EXPECT_EQ(out, c.value) << "\"" << c.pair << "\"";
    }
    std::uint8_t several[3] = {};
    // The count is in output bytes, so 3 takes six digits.
    HexToBytes(several, 3, "00C3A4");
    EXPECT_EQ(several[0], 0x00);
    EXPECT_EQ(several[1], 0xC3);
    EXPECT_EQ(several[2], 0xA4);
}

TEST(DigestTextPartTest, SkipsControlAndHighBytes) {
    const std::string mixed = "a\r\nb\tc\x7F\x80\xFF d\x1F";
    // The bytes that count run from 0x20 to 0x7F. The last of these is kept although it is a
    // control character in ASCII.
    const std::string kept = "abc\x7F d";
    const Digest a = DigestTextPart(reinterpret_cast<const std::uint8_t*>(mixed.data()), mixed.size());
    const Digest b = DigestTextPart(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size());
    EXPECT_EQ(a, b);
    // A null pointer is allowed with length 0 and gives the well-known MD5 of empty input.
    const Digest empty = DigestTextPart(nullptr, 0);
    const Digest md5OfNothing = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    EXPECT_EQ(empty, md5OfNothing);
}

}  // namespace
}  // namespace updsvc
