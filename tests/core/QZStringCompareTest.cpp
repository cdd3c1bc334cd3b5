// Equality and order of QZString: linguistic (English, United States), width never counts, case
// counts unless flags is 1; a strict weak order over any stored text, so maps stay sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/QZString.h"
#include "platform/locale/ZebLocaleCompare.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(QZStringCompareTest, WidthIgnoredCaseOnlyWithFlagOne) {
    struct Case {
        const char* a;
        const char* b;
        int flags0;  // expected sign with flags 0
        int flags1;  // expected sign with flags 1
    } cases[] = {
        {"abc", "ABC", -1, 0},
        {"\xEF\xBC\xA1", "A", 0, 0},                                         // full-width A
        {"\xEF\xBD\x8D\xEF\xBD\x81\xEF\xBD\x89\xEF\xBD\x8E", "main", 0, 0},  // full-width "main"
        {"\xEF\xBD\x8D\xEF\xBD\x81\xEF\xBD\x89\xEF\xBD\x8E", "Main", -1, 0},
        {"\xEF\xBD\xB6\xEF\xBE\x9E", "\xE3\x82\xAC", 0, 0},  // half-width ka + voiced mark
        {"\xE3\x80\x80", " ", 0, 0},                         // ideographic space
        {"\xC3\xA9", "e\xCC\x81", 0, 0},                     // canonical equivalents
        {"a", "\xC3\xA1", -1, -1},                           // accents always count
        {"apple", "Banana", -1, -1},                         // linguistic, not byte order
        {"co-op", "coop", -1, -1},
        {"", "a", -1, -1},
        {"same", "same", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const QZString a(c.a), b(c.b);
        EXPECT_EQ(a.Compare(b, 0), c.flags0);
        EXPECT_EQ(a.Compare(b, 1), c.flags1);
        EXPECT_EQ(b.Compare(a, 0), -c.flags0);
        EXPECT_EQ(b.Compare(a, 1), -c.flags1);
        EXPECT_EQ(a.Compare(c.b, 0), c.flags0);
        EXPECT_EQ(a == b, c.flags0 == 0);
        EXPECT_EQ(a == c.b, c.flags0 == 0);
        EXPECT_EQ(a < b, c.flags0 < 0);
    }
    EXPECT_EQ(QZString().Compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(QZString().Compare(""), 0);
}

TEST(QZStringCompareTest, MapsKeyedByTextMergeWidthForms) {
    std::map<QZString, int> map;
    map[QZString("Name")] = 1;
    map[QZString("\xEF\xBC\xAE\xEF\xBD\x81\xEF\xBD\x8D\xEF\xBD\x85")] = 2;  // full-width "Name"
    map[QZString("name")] = 3;
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(QZString("Name")), 2);
    EXPECT_EQ(map.at(QZString("name")), 3);
}

// Texts a QZString can hold, including what validation lets through but Unicode does not know.
std::vector<QZString> SampleTexts() {
    const char* atoms[] = {
        "a",
        "A",
        "b",
        "B",
        "z",
        "-",
        " ",
        "1",
        "\xC3\xA9",
        "e\xCC\x81",
        "\xC3\x89",
        "\xEF\xBC\xA1",
        "\xEF\xBD\x81",
        "\xEF\xBD\xB6",
        "\xEF\xBE\x9E",
        "\xE3\x82\xAC",
        "\xE3\x81\x82",
        "\xE2\x80\x8B",
        "\x01",
        "\xF0\x9F\x98\x80",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xC0\x80",
        "\xEF\xBF\xBD",
        "\xE4\xB8\x9A",
    };
    std::mt19937 random(20240601);
    std::uniform_int_distribution<size_t> pick(0, std::size(atoms) - 1);
    std::uniform_int_distribution<int> length(0, 4);
    std::vector<QZString> texts;
    for (int i = 0; i < 90; ++i) {
        std::string bytes;
        for (int k = length(random); k > 0; --k) {
            bytes += atoms[pick(random)];
        }
        texts.emplace_back(bytes.c_str());
    }
    return texts;
}

TEST(QZStringCompareTest, IsAStrictWeakOrderWithoutThrowing) {
    const std::vector<QZString> texts = SampleTexts();
    const size_t n = texts.size();
    for (int flags : {0, 1}) {
        SCOPED_TRACE(flags);
        std::vector<std::vector<int>> r(n, std::vector<int>(n));
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                r[i][j] = texts[i].Compare(texts[j], flags);
                ASSERT_TRUE(r[i][j] >= -1 && r[i][j] <= 1);
            }
        }
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(r[i][i], 0);
            for (size_t j = 0; j < n; ++j) {
                ASSERT_EQ(Sign(r[i][j]), -Sign(r[j][i])) << texts[i].c_str() << " / " << texts[j].c_str();
                for (size_t k = 0; k < n; ++k) {
                    // "less" and "equivalent" are transitive, also when mixed.
                    if (r[i][j] <= 0 && r[j][k] <= 0) {
                        ASSERT_LE(r[i][k], std::min(r[i][j], r[j][k]))
                            << texts[i].c_str() << " " << texts[j].c_str() << " " << texts[k].c_str();
                    }
                    if (r[i][j] == 0 && r[j][k] == 0) {
                        ASSERT_EQ(r[i][k], 0);
                    }
                }
            }
        }
    }
}

// Indexes keyed by sort keys must agree with the comparison in every case, equality included:
// ignorable characters, width forms, canonical equivalents and bytes that are not characters.
TEST(QZStringCompareTest, SortKeysOrderAsTheComparisonDoes) {
    const std::vector<QZString> texts = SampleTexts();
    for (int flags : {0, 1}) {
        SCOPED_TRACE(flags);
        std::vector<std::string> keys;
        for (const QZString& text : texts) keys.push_back(ZebLocaleSortKey(text.ToStringView(), flags == 1));
        for (size_t i = 0; i < texts.size(); ++i) {
            for (size_t j = 0; j < texts.size(); ++j) {
                ASSERT_EQ(Sign(keys[i].compare(keys[j])), texts[i].Compare(texts[j], flags))
                    << texts[i].c_str() << " / " << texts[j].c_str();
            }
        }
    }
}

}  // namespace
