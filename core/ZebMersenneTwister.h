#pragma once
// MT19937 as first published (Matsumoto and Nishimura, 1998): seeded by Knuth's linear
// congruential generator x -> 69069 x + 1, not by the later (2002) initialisation that
// std::mt19937 uses, so the two give different streams for the same seed. The secure-preference
// keystream depends on exactly this stream; it must never change. One instance per use; not
// synchronised.
#include <array>
#include <cstdint>

class ZebMersenneTwister {
public:
    static constexpr int kStateWords = 624;
    // The seed taken when a draw comes before any seeding.
    static constexpr std::uint32_t kDefaultSeed = 4357;

    ZebMersenneTwister() noexcept = default;
    ~ZebMersenneTwister();
    ZebMersenneTwister(const ZebMersenneTwister&) = delete;
    ZebMersenneTwister& operator=(const ZebMersenneTwister&) = delete;

    void Seed(std::uint32_t seed) noexcept;
    // The next tempered 32-bit word.
    std::uint32_t Next() noexcept;

private:
    void Regenerate() noexcept;

    std::array<std::uint32_t, kStateWords> m_state{};
    int m_index = kStateWords + 1;  // not seeded yet
};
