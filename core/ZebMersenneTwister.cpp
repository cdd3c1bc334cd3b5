/*
 * Generates 32-bit pseudo-random numbers with the Mersenne Twister. Seed fills the state,
 * Regenerate renews it as a block, and Next hands out one scrambled word per call, using m_index
 * to tell when a renewal or the default seeding is due.
 */
#include "core/ZebMersenneTwister.h"

namespace {

constexpr int kShift = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;

}  // namespace

ZebMersenneTwister::~ZebMersenneTwister() {
    // Leave no keystream state behind in memory that is handed out again.
    volatile std::uint32_t* words = m_state.data();
    for (int i = 0; i < kStateWords; ++i) {
        // Written through a volatile pointer, as plain stores to dying memory could be optimised
        // away.
        words[i] = 0;
    }
}

void ZebMersenneTwister::Seed(std::uint32_t seed) noexcept {
    // Each word takes the high 16 bits of two successive generator values, the seed itself first.
    for (int i = 0; i < kStateWords; ++i) {
        m_state[i] = seed & 0xFFFF0000u;
        seed = 69069u * seed + 1u;
        m_state[i] |= (seed & 0xFFFF0000u) >> 16;
        seed = 69069u * seed + 1u;
    }
    // Marks the block as used up, so the next call to Next regenerates first.
    m_index = kStateWords;
}

void ZebMersenneTwister::Regenerate() noexcept {
    const auto mix = [](std::uint32_t upper, std::uint32_t lower) {
        const std::uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
        return (y >> 1) ^ ((y & 1u) != 0 ? kMatrixA : 0u);
    };
    int k = 0;
    for (; k < kStateWords - kShift; ++k) {
        m_state[k] = m_state[k + kShift] ^ mix(m_state[k], m_state[k + 1]);
    }
    // From here k + kShift would pass the end, so the index wraps back to words already renewed in
    // this pass.
    for (; k < kStateWords - 1; ++k) {
        m_state[k] = m_state[k + (kShift - kStateWords)] ^ mix(m_state[k], m_state[k + 1]);
    }
    m_state[kStateWords - 1] = m_state[kShift - 1] ^ mix(m_state[kStateWords - 1], m_state[0]);
    m_index = 0;
}

std::uint32_t ZebMersenneTwister::Next() noexcept {
    if (m_index >= kStateWords) {
        if (m_index == kStateWords + 1) {
            Seed(kDefaultSeed);
        }
        Regenerate();
    }
    std::uint32_t y = m_state[m_index++];
    // The scrambling works on a copy; the stored word must stay as it is for the next Regenerate.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}
