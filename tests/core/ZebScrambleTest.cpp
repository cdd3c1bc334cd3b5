/*
 * Pins the generator and the scrambling built on it to fixed outputs, then checks the properties
 * callers rely on: a second pass with the same seed restores the input, and the result depends on
 * nothing but seed and input. ZebScrambleBuffer takes its seed as an argument, whereas
 * ZebScrambleBytes allocates its result and uses the seed setting. The last test stores that
 * setting, so checks that expect the default seed have to run before it in the same process.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/ZebMersenneTwister.h"
#include "core/ZebRegistry.h"
#include "core/ZebScramble.h"

namespace {

// Takes a view with its own length, so a NUL inside the text is kept.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Two digits per byte, high half first, so expected bytes can be written as readable text.
std::string Hex(const std::uint8_t* data, std::size_t length) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < length; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}

// Vectors computed with an independent implementation of the 1998 generator.
TEST(ZebMersenneTwister, IsTheFirstPublishedGenerator) {
    ZebMersenneTwister seeded;
    seeded.Seed(4357);
    ZebMersenneTwister unseeded;  // draws as if seeded with 4357
    for (std::uint32_t expected : {2867219139u, 1585203162u, 3113124129u, 2953900839u, 2463794868u}) {
        EXPECT_EQ(seeded.Next(), expected);
        EXPECT_EQ(unseeded.Next(), expected);
    }
    // Across the regeneration of the state.
    ZebMersenneTwister one;
    one.Seed(1);
    std::vector<std::uint32_t> words;
    // The state holds 624 words. Index 623 is the last word of the first batch and index 624 the
    // first after the state is renewed, so 700 draws cross that border.
    for (int i = 0; i < 700; ++i) {
        words.push_back(one.Next());
    }
    EXPECT_EQ(words[0], 3556162021u);
    EXPECT_EQ(words[623], 2524562135u);
    EXPECT_EQ(words[624], 2383753642u);
    EXPECT_EQ(words[699], 3708494968u);
    // Not the later initialisation of std::mt19937.
    std::mt19937 later(4357);
    EXPECT_NE(later(), 2867219139u);
}

TEST(ZebScramble, MatchesThePinnedStoredForm) {
    // The stored form must never change: these bytes are what earlier builds wrote.
    const std::vector<std::uint8_t> secret = Bytes(std::string_view("Secret!\0\x01", 9));
    std::vector<std::uint8_t> out(secret.size());
    ZebScrambleBuffer(kZebSecurePreferenceDefaultSeed, secret.data(), out.data(),
                      static_cast<int>(out.size()));
    EXPECT_EQ(Hex(out.data(), out.size()), "f8db733bf9437acc4f");

    const std::u16string password = u"pässwörd";
    std::unique_ptr<std::uint8_t[]> scrambled;
    // The length is in bytes: eight UTF-16 units make 16. No seed is passed, so the pinned result
    // holds only while the seed setting is absent.
    ZebScrambleBytes(password.data(), scrambled, static_cast<int>(password.size() * 2));
    ASSERT_NE(scrambled, nullptr);
    EXPECT_EQ(Hex(scrambled.get(), password.size() * 2), "dbce2333da9757c03d8bf65ddd412083");
}

TEST(ZebScramble, TwiceGivesTheInputBack) {
    const std::vector<std::uint8_t> input = Bytes("0123456789");
    // Lengths below, at and above four, the size in bytes of one generator word, so words used
    // only in part are covered too.
    for (int length : {0, 1, 3, 4, 5, 8}) {
        // All lengths are shorter than the ten input bytes, so a filler byte always remains behind
        // the output to reveal a write too far.
        std::vector<std::uint8_t> once(input.size(), 0xEE);
        ZebScrambleBuffer(99, input.data(), once.data(), length);
        if (length == 0) {
            EXPECT_EQ(once, std::vector<std::uint8_t>(input.size(), 0xEE)) << "length 0 writes nothing";
            continue;
        }
        EXPECT_NE(std::vector<std::uint8_t>(once.begin(), once.begin() + length),
                  std::vector<std::uint8_t>(input.begin(), input.begin() + length));
        EXPECT_EQ(once[static_cast<std::size_t>(length)], 0xEE) << "nothing past the length";
        // In place, the same buffer as input and output.
        ZebScrambleBuffer(99, once.data(), once.data(), length);
        EXPECT_EQ(std::vector<std::uint8_t>(once.begin(), once.begin() + length),
                  std::vector<std::uint8_t>(input.begin(), input.begin() + length))
            << length;
    }
}

TEST(ZebScramble, KeystreamDependsOnlyOnTheSeed) {
    const std::vector<std::uint8_t> a = Bytes("shared prefix, then A");
    const std::vector<std::uint8_t> b = Bytes("shared prefix, then BBBB");
    std::vector<std::uint8_t> outA(a.size());
    std::vector<std::uint8_t> outB(b.size());
    ZebScrambleBuffer(7, a.data(), outA.data(), static_cast<int>(a.size()));
    ZebScrambleBuffer(7, b.data(), outB.data(), static_cast<int>(b.size()));
    // The common prefix is 20 characters long, so index 20 is the first that differs, "A" against
    // "B".
    EXPECT_TRUE(std::equal(outA.begin(), outA.begin() + 20, outB.begin()));
    EXPECT_NE(outA[20], outB[20]);
    // A call leaves nothing behind that changes the next one.
    std::vector<std::uint8_t> again(a.size());
    ZebScrambleBuffer(7, a.data(), again.data(), static_cast<int>(a.size()));
    EXPECT_EQ(again, outA);
}

TEST(ZebScramble, TheSeedIsASetting) {
    const std::vector<std::uint8_t> input = Bytes("value");
    std::unique_ptr<std::uint8_t[]> withDefault;
    // Must come before the setting is written, since this result stands for the default seed.
    ZebScrambleBytes(input.data(), withDefault, 5);
    ASSERT_NE(withDefault, nullptr);

    ZebRegWriteInt(QZString(kZebRegSecurePreferenceSeed), 1234);
    EXPECT_EQ(ZebSecurePreferenceSeed(), 1234u);
    std::unique_ptr<std::uint8_t[]> withSetting;
    ZebScrambleBytes(input.data(), withSetting, 5);
    std::vector<std::uint8_t> expected(5);
    ZebScrambleBuffer(1234, input.data(), expected.data(), 5);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), withSetting.get()));
    EXPECT_FALSE(std::equal(expected.begin(), expected.end(), withDefault.get()));

    // Filled beforehand so that null can only mean that the call reset the pointer for the
    // negative length.
    std::unique_ptr<std::uint8_t[]> none(new std::uint8_t[1]);
    ZebScrambleBytes(input.data(), none, -1);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
