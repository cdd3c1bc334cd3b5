#include "core/ZebTextCodec.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/QZString.h"
#include "platform/codepage/ZebCodePage.h"

namespace {

TEST(ZebTextCodecTest, DecodeReportsLengthAndRefusesToReadPastTheEnd) {
    struct Case {
        std::string bytes;
        char32_t value;
        int length;
    } cases[] = {
        {"A", U'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE4\xB8\x9A", 0x4E1A, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF8\x80", 0xFFFD, 1},
        {"\xFF", 0xFFFD, 1},
        {"\xC0\x80", 0, 2},  // overlong: the low bits, unchecked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        int length = 0;
        EXPECT_EQ(ZebDecodeUTF8(c.bytes.data(), static_cast<int>(c.bytes.size()), &length), c.value);
        EXPECT_EQ(length, c.length);
        if (static_cast<unsigned char>(c.bytes[0]) <
            0xF8) {  // structurally valid: the walkers' decoder agrees
            const char* p = c.bytes.data();
            EXPECT_EQ(ZebDecodeValidUTF8(p, p + c.bytes.size()), c.value);
            EXPECT_EQ(p - c.bytes.data(), c.length);
        }
    }
    // The walkers' decoder never moves past the end it is given.
    const char cut[] = "\xE4\xB8\x9A";
    const char* p = cut;
    EXPECT_EQ(ZebDecodeValidUTF8(p, cut + 2), 0x4E1Au >> 6);
    EXPECT_EQ(p, cut + 2);
    int length = 0;
    EXPECT_THROW(ZebDecodeUTF8("\x80", 1, &length), QZString::InvalidEncoding);
    EXPECT_THROW(ZebDecodeUTF8("\xE4\xB8\x9A", 2, &length), QZString::InvalidEncoding);
    EXPECT_THROW(ZebDecodeUTF8("x", 0, &length), QZString::InvalidEncoding);
}

TEST(ZebTextCodecTest, Utf8ToUtf16RefusesValuesAboveUnicode) {
    QZBuffer units;
    const std::string ok = "a\xF0\x9F\x98\x80";
    EXPECT_EQ(ZebUTF8ToUTF16(ok.data(), static_cast<int>(ok.size()), 2, units), 3);
    const auto* u = reinterpret_cast<const char16_t*>(units.GetData());
    EXPECT_EQ(std::u16string(u, 3), u"a\U0001F600");
    // A short count only sizes the output; the byte length bounds the walk.
    EXPECT_EQ(ZebUTF8ToUTF16(ok.data(), static_cast<int>(ok.size()), 1, units), 3);
    const std::string beyond = "\xF4\x90\x80\x80";
    EXPECT_THROW(ZebUTF8ToUTF16(beyond.data(), 4, 1, units), QZString::InvalidEncoding);
}

TEST(ZebTextCodecTest, ValidateAndWideLength) {
    int count = -1;
    EXPECT_TRUE(ZebValidateUTF8("a\xC3\xA9", 3, &count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(ZebValidateUTF8(nullptr, 0, &count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(ZebValidateUTF8("a\xC3\xA9", 2, &count));
    EXPECT_EQ(ZebWideLength(u"abc"), 3);
    EXPECT_EQ(ZebWideLength(nullptr), 0);
}

// Byte-at-a-time forms of the word-at-a-time scans, kept as simple as possible.
bool ReferenceValidate(const std::string& text, int* count) {
    const auto* u = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    int chars = 0;
    for (std::size_t i = 0; i < n; ++chars) {
        const unsigned char b = u[i];
        const std::size_t length = b < 0x80   ? 1
                                   : b < 0xC0 ? 0
                                   : b < 0xE0 ? 2
                                   : b < 0xF0 ? 3
                                   : b < 0xF8 ? 4
                                              : 0;
        if (length == 0 || length > n - i) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((u[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    *count = chars;
    return true;
}

std::vector<int> ReferenceCharacterStarts(const std::string& text) {
    std::vector<int> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            starts.push_back(static_cast<int>(i));
        }
    }
    return starts;
}

TEST(ZebTextCodecTest, WordScansAgreeWithByteScansAtEveryOffset) {
    // Each piece stands at every offset modulo 16 (and past the second word) inside ASCII, and at
    // the very end, where a missing continuation byte must not be read from beyond the text.
    const std::vector<std::string> pieces = {
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80",
        "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
        "\xC0\x80",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",  // lax forms: structurally fine
        "\xE0\x9F\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xF5\x80\x80\x80",
        "\xC1\xBF",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",  // strict forms at the edges of the lax ones
        "\x80",
        "\xBF\xBF",
        "\xF8\x80\x80\x80",
        "\xFF",  // no lead byte
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F\x98",  // cut short
        "\xC3"
        "A",
        "\xE2\x82"
        "A",
        "\xF0\x9F"
        "\xC3\xA9",          // a lead without its continuations
        "\xE2\x82\xAC\xAC",  // one continuation too many
    };
    int cases = 0;
    int valid = 0;
    for (const std::string& piece : pieces) {
        for (int offset = 0; offset < 40; ++offset) {
            for (int after : {0, 1, 7, 8, 15, 16, 17, 23}) {
                const std::string text = std::string(static_cast<std::size_t>(offset), 'a') + piece +
                                         std::string(static_cast<std::size_t>(after), 'z');
                SCOPED_TRACE(::testing::Message() << "piece " << (&piece - pieces.data()) << " offset "
                                                  << offset << " after " << after);
                int expectedCount = -1;
                const bool expected = ReferenceValidate(text, &expectedCount);
                int count = -1;
                ASSERT_EQ(ZebValidateUTF8(text.data(), static_cast<int>(text.size()), &count), expected);
                // The same pass tells strict UTF-8 from the lax forms as the byte-wise check does.
                int strictCount = -1;
                bool strict = true;
                ASSERT_EQ(ZebValidateUTF8(text.data(), static_cast<int>(text.size()), &strictCount, &strict),
                          expected);
                EXPECT_EQ(strict, ZebIsStrictUtf8(text));
                EXPECT_EQ(strictCount, count);
                ++cases;
                if (!expected) {
                    EXPECT_EQ(count, -1);  // a failure leaves the count alone
                    continue;
                }
                ++valid;
                EXPECT_EQ(count, expectedCount);
                EXPECT_EQ(ZebCountUTF8Characters(text.data(), static_cast<int>(text.size())), expectedCount);
                const std::vector<int> starts = ReferenceCharacterStarts(text);
                for (int i = 0; i < expectedCount; ++i) {
                    ASSERT_EQ(ZebUTF8OffsetOfCharacter(text.data(), static_cast<int>(text.size()), i),
                              starts[static_cast<std::size_t>(i)])
                        << "character " << i;
                    // Counting the characters of a prefix that ends inside one counts that one too.
                    EXPECT_EQ(ZebCountUTF8Characters(text.data(), starts[static_cast<std::size_t>(i)] + 1),
                              i + 1);
                }
                EXPECT_EQ(ZebUTF8OffsetOfCharacter(text.data(), static_cast<int>(text.size()), expectedCount),
                          static_cast<int>(text.size()));
            }
        }
    }
    EXPECT_GT(valid, 0);
    EXPECT_GT(cases - valid, 0);
}

TEST(ZebTextCodecTest, WordValidationAgreesWithByteValidationOnRandomText) {
    // Mostly ASCII with lead and continuation bytes sprinkled in: long words of valid text meet
    // every kind of fault at every position.
    std::mt19937 random(12345);
    const unsigned char choices[] = {'a',  'b',  ' ',  '\n', 0x80, 0x9F, 0xBF, 0xC3, 0xDF, 0xE2,
                                     0xEF, 0xF0, 0xF7, 0xF8, 0xFF, 0xC0, 0xE0, 0xED, 0xF4, 0xA0};
    const char* const lax[] = {"\xC0\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF",
                               "\xF4\x90\x80\x80"};
    int valid = 0;
    int strictTexts = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::size_t length = random() % 70;
        std::string text;
        while (text.size() < length) {
            if (random() % 3 == 0) {
                text.push_back(static_cast<char>(choices[random() % sizeof(choices)]));
            } else if (random() % 16 == 0) {
                text += lax[random() % std::size(lax)];  // whole, so that the text may stay valid
            } else {
                text += "\xC3\xA9";  // keep a good share of the texts valid
            }
        }
        int expectedCount = -1;
        const bool expected = ReferenceValidate(text, &expectedCount);
        int count = -1;
        ASSERT_EQ(ZebValidateUTF8(text.data(), static_cast<int>(text.size()), &count), expected) << round;
        bool strict = true;
        ASSERT_EQ(ZebValidateUTF8(text.data(), static_cast<int>(text.size()), nullptr, &strict), expected);
        EXPECT_EQ(strict, ZebIsStrictUtf8(text)) << round;
        strictTexts += strict ? 1 : 0;
        if (expected) {
            ++valid;
            EXPECT_EQ(count, expectedCount) << round;
            EXPECT_EQ(ZebCountUTF8Characters(text.data(), static_cast<int>(text.size())), expectedCount)
                << round;
        }
    }
    EXPECT_GT(valid, 100);
    EXPECT_GT(strictTexts, 50);
    EXPECT_GT(valid - strictTexts, 50);
}

}  // namespace
