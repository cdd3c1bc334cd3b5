#include "core/ZebTextCodec.h"

#include <gtest/gtest.h>

#include <string>

#include "core/QZString.h"

namespace {

TEST(ZebTextCodecTest, DecodeReportsLengthAndRefusesToReadPastTheEnd) {
    struct Case {
        std::string bytes;
        char32_t value;
        int length;
    } cases[] = {
        {"A", U'A', 1}, {"\xC3\xA9", 0xE9, 2}, {"\xE4\xB8\x9A", 0x4E1A, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4}, {"\xF8\x80", 0xFFFD, 1}, {"\xFF", 0xFFFD, 1},
        {"\xC0\x80", 0, 2},  // overlong: the low bits, unchecked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        int length = 0;
        EXPECT_EQ(ZebDecodeUTF8(c.bytes.data(), static_cast<int>(c.bytes.size()), &length), c.value);
        EXPECT_EQ(length, c.length);
    }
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

}  // namespace
