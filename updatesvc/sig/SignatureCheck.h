#pragma once
// The signature check of program files: a DSA signature of the maker's key over an MD5 digest of
// the file's signed part, carried either as a binary trailer ("TOVSignd") at the very end of the
// file or as a 96-character text block ("TOVSignA" ... "TOVSignA") near the end of a text file.
//
// Every function answers false on any failure and logs nothing; callers report the refusal. The
// functions keep no state, so connection workers call them concurrently.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "updatesvc/sig/DsaPublicKey.h"
#include "updatesvc/sig/FileStream.h"

namespace updsvc {

inline constexpr char kBinaryMagic[8] = {'T', 'O', 'V', 'S', 'i', 'g', 'n', 'd'};
inline constexpr char kTextMagic[8] = {'T', 'O', 'V', 'S', 'i', 'g', 'n', 'A'};
inline constexpr std::size_t kSignatureBytes = 40;      // r || s, 20 bytes each
inline constexpr std::size_t kBinaryTrailerBytes = 48;  // r, s, magic
inline constexpr std::size_t kTextBlockBytes = 96;      // magic, 80 hex digits, magic
inline constexpr std::size_t kTextScanPositions = 100;  // so at most 99 bytes follow a text block
inline constexpr std::size_t kDigestBytes = 16;

enum class SignatureKind : int { Text = 0, Binary = 1 };

using Signature = std::array<std::uint8_t, kSignatureBytes>;
using Digest = std::array<std::uint8_t, kDigestBytes>;

// The binary trailer: the last 48 bytes are r, s and "TOVSignd"; the signed part is the rest.
bool ReadBinarySignatureBlock(FileStream& file, Signature& signature, std::uint64_t& signedLength);

// The text block: the highest "TOVSignA" among the last 100 positions that start at or before
// size - 8 closes a block that starts 88 bytes before it with the same magic. The signed part is
// everything before the block. Only line ends, blanks, tabs, NULs and Ctrl+Z may follow the block:
// those bytes are not signed, yet they would be part of what runs.
bool ReadTextSignatureBlock(FileStream& file, Signature& signature, std::uint64_t& signedLength);

// The binary trailer first, the text block only when there is none.
bool LocateSignature(FileStream& file, Signature& signature, SignatureKind& kind,
                     std::uint64_t& signedLength);

// `count` bytes from 2 x count characters, each pair read as strtoul(pair, base 16) does: a pair
// that is not hexadecimal gives the value of its leading hexadecimal digits, or 0.
void HexToBytes(std::uint8_t* out, std::size_t count, const char* text);

// MD5 of only those bytes that lie in 0x20 to 0x7F, in their order: line ends, tabs, other
// control bytes and bytes from 0x80 on are not signed in the text form.
Digest DigestTextPart(const std::uint8_t* data, std::size_t length);

// MD5 of the first `signedLength` bytes of the file, or of their text part for a text signature.
// False when the file holds fewer bytes.
bool DigestSignedPart(FileStream& file, SignatureKind kind, std::uint64_t signedLength, Digest& digest);

// DSA verification (FIPS 186) of r || s over the digest taken whole as an integer.
bool VerifyDsaSignature(const Digest& digest, const std::uint8_t* signature, std::size_t length,
                        const DsaPublicKey& key = BuiltInPublicKey());

// Locates, digests and verifies through one open stream.
bool VerifyStreamSignature(FileStream& file, const DsaPublicKey& key = BuiltInPublicKey());

// Opens the regular file at `path` once and verifies it.
bool VerifyFileSignature(const std::string& path, const DsaPublicKey& key = BuiltInPublicKey());

}  // namespace updsvc
