#pragma once
// The secure-preference scrambler: XOR with an MT19937 keystream (ZebMersenneTwister) from a 32-bit
// seed, so the same call unscrambles. It is no encryption: anyone holding the seed recovers the
// values. The seed is the setting "SecurePreferenceSeed" (REG_DWORD below the engine's key); when
// it is absent, the fixed default below. Changing it makes the values scrambled before unreadable.
// Stored form of a secure value: its UTF-16 code units, little-endian, without terminator, XOR the
// keystream, as REG_BINARY of twice the unit count. Thread: any (no state is shared between calls).
#include <cstdint>
#include <memory>

// The seed every build uses unless the setting says otherwise; it must never change, or values
// stored by earlier builds become unreadable.
inline constexpr std::uint32_t kZebSecurePreferenceDefaultSeed = 0x7A3C91E5u;
inline constexpr const char* kZebRegSecurePreferenceSeed = "SecurePreferenceSeed";

// Scrambles or unscrambles `length` bytes from input into output (which may be the same buffer):
// each 4-byte block is XORed with one drawn word, byte 0 with the word's lowest byte; a tail of 1 to
// 3 bytes takes the lowest bytes of one more word. A length of 0 or less touches nothing.
void ZebScrambleBuffer(std::uint32_t seed, const void* input, void* output, int length) noexcept;

// The seed for secure preferences: the setting, else the default.
std::uint32_t ZebSecurePreferenceSeed();

// Allocates `length` zeroed bytes into out and fills them with ZebScrambleBuffer of the input under
// the secure-preference seed. Allocation failure (or a negative length) leaves out null.
void ZebScrambleBytes(const void* input, std::unique_ptr<std::uint8_t[]>& out, int length);
