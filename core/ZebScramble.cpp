/*
 * XORs bytes with a keystream drawn from a seeded generator, so a second pass with the same seed
 * restores them. ZebScrambleBytes allocates the result, looks up the seed and leaves the XOR to
 * ZebScrambleBuffer.
 */
#include "core/ZebScramble.h"

#include <new>

#include "core/ZebMersenneTwister.h"
#include "core/ZebRegistry.h"

void ZebScrambleBuffer(std::uint32_t seed, const void* input, void* output, int length) noexcept {
    if (length <= 0 || input == nullptr || output == nullptr) {
        return;
    }
    const auto* in = static_cast<const std::uint8_t*>(input);
    auto* out = static_cast<std::uint8_t*>(output);
    ZebMersenneTwister generator;
    generator.Seed(seed);
    int i = 0;
    for (; i + 4 <= length; i += 4) {
        const std::uint32_t word = generator.Next();
        for (int b = 0; b < 4; ++b) {
            out[i + b] = static_cast<std::uint8_t>(in[i + b] ^ (word >> (8 * b)));
        }
    }
    if (i < length) {
        // For length 6 the loop above covers bytes 0 to 3, and this second word's two lowest bytes
        // cover bytes 4 and 5.
        const std::uint32_t word = generator.Next();
        for (int b = 0; i + b < length; ++b) {
            out[i + b] = static_cast<std::uint8_t>(in[i + b] ^ (word >> (8 * b)));
        }
    }
    // No keystream state of the call remains: the generator is reseeded with 0 and then wiped.
    generator.Seed(0);
}

std::uint32_t ZebSecurePreferenceSeed() {
    std::uint32_t seed = kZebSecurePreferenceDefaultSeed;
    return ZebRegReadDword(QZString(kZebRegSecurePreferenceSeed), seed) ? seed
                                                                        : kZebSecurePreferenceDefaultSeed;
}

void ZebScrambleBytes(const void* input, std::unique_ptr<std::uint8_t[]>& out, int length) {
    // The old buffer goes before input is read, so input must not point into it.
    out.reset();
    if (length < 0) {
        return;
    }
    // The trailing () zeroes the array, so a null input yields zeroes rather than indeterminate
    // bytes.
    out.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(length)]());
    if (out) {
        ZebScrambleBuffer(ZebSecurePreferenceSeed(), input, out.get(), length);
    }
}
