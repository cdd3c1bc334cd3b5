/*
 * Decides whether a file carries a valid DSA signature over the MD5 digest of its content.
 * VerifyStreamSignature runs the steps in order: LocateSignature finds a binary or text block at
 * the end of the file and the length of the content before it, DigestSignedPart hashes that
 * content, and VerifyDsaSignature checks the digest against the key. The kind found first decides
 * how the content is hashed. Failures to read and signatures that do not match both come back as
 * false.
 */
#include "updatesvc/sig/SignatureCheck.h"

// Has to stand before the include of md5.h, which puts MD5 in the namespace CryptoPP::Weak and
// warns when this is not defined.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/integer.h>
#include <cryptopp/md5.h>
#include <cryptopp/modarith.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "updatesvc/sig/DiskFile.h"

namespace updsvc {
namespace {

// Chunk for digesting: small enough to stay in the cache while MD5 runs over it.
constexpr std::size_t kDigestChunk = 256 * 1024;

// All or nothing: a read cut short by the end of the file counts as a failure, so callers never
// use a half-filled buffer.
bool ReadAt(FileStream& file, std::uint64_t offset, void* buffer, std::size_t count) {
    if (file.Seek(static_cast<std::int64_t>(offset), FileStream::Origin::Begin) !=
        static_cast<std::int64_t>(offset))
        return false;
    std::size_t done = 0;
    return file.Read(buffer, count, done) && done == count;
}

bool IsTextPartByte(std::uint8_t b) { return b >= 0x20 && b <= 0x7F; }

// What may follow a text block without being signed: nothing that changes what a script does.
bool IsHarmlessTrailingByte(std::uint8_t b) {
    return b == '\r' || b == '\n' || b == ' ' || b == '\t' || b == '\0' || b == 0x1A;
}

// The write index never passes the read index, so in and out may be the same buffer;
// DigestSignedPart relies on this.
std::size_t FilterTextPart(const std::uint8_t* in, std::size_t length, std::uint8_t* out) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (IsTextPartByte(in[i])) out[kept++] = in[i];
    return kept;
}

}  // namespace

// The file ends with the signature followed by the magic. The magic is compared first, so a file
// without it leaves the signature and signedLength untouched.
bool ReadBinarySignatureBlock(FileStream& file, Signature& signature, std::uint64_t& signedLength) {
    const std::uint64_t size = file.Size();
    if (size < kBinaryTrailerBytes) return false;
    char magic[sizeof kBinaryMagic];
    if (!ReadAt(file, size - sizeof magic, magic, sizeof magic)) return false;
    if (std::memcmp(magic, kBinaryMagic, sizeof magic) != 0) return false;
    if (!ReadAt(file, size - kBinaryTrailerBytes, signature.data(), signature.size())) return false;
    signedLength = size - kBinaryTrailerBytes;
    return true;
}

bool ReadTextSignatureBlock(FileStream& file, Signature& signature, std::uint64_t& signedLength) {
    const std::uint64_t size = file.Size();
    constexpr std::size_t magicBytes = sizeof kTextMagic;
    if (size < magicBytes + 1) return false;  // the scan only looks at positions from 1 on
    // The positions tried are size-8 down to size-107, all inside this tail.
    const std::uint64_t tailStart =
        size > magicBytes + kTextScanPositions - 1 ? size - (magicBytes + kTextScanPositions - 1) : 0;
    // For a file of 1000 bytes the tail starts at 893 and holds 107 bytes; a file of 107 bytes or
    // fewer is read whole.
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - tailStart));
    if (!ReadAt(file, tailStart, tail.data(), tail.size())) return false;

    std::int64_t match = -1;
    for (std::size_t i = 0; i < kTextScanPositions; ++i) {
        // Goes backwards, so the match is the last magic in the file. For 1000 bytes n runs from
        // 992 down to 893; in a short file it stops at 1.
        std::int64_t n = static_cast<std::int64_t>(size - magicBytes) - static_cast<std::int64_t>(i);
        if (n < 1) break;
        if (std::memcmp(tail.data() + (n - static_cast<std::int64_t>(tailStart)), kTextMagic, magicBytes) ==
            0) {
            match = n;
            break;
        }
    }
    if (match < 0) return false;
    // The match is the magic that closes the block, so the start lies a whole block, less that
    // magic, before it. A negative start means the file is too short to hold the block.
    const std::int64_t blockStart = match - static_cast<std::int64_t>(kTextBlockBytes - magicBytes);
    if (blockStart < 0) return false;

    // Up to 99 bytes can follow the closing magic, and they lie outside the digest, so each one
    // has to be on the short list above.
    for (std::uint64_t at = static_cast<std::uint64_t>(match) + magicBytes; at < size; ++at)
        if (!IsHarmlessTrailingByte(tail[static_cast<std::size_t>(at - tailStart)])) return false;

    char block[kTextBlockBytes];
    if (!ReadAt(file, static_cast<std::uint64_t>(blockStart), block, sizeof block)) return false;
    // The block opens with the same magic that closes it; the hex digits of the signature start
    // right after this one.
    if (std::memcmp(block, kTextMagic, magicBytes) != 0) return false;
    HexToBytes(signature.data(), signature.size(), block + magicBytes);
    signedLength = static_cast<std::uint64_t>(blockStart);
    return true;
}

// The binary form is tried first and wins when both are present. kind is set only on success.
bool LocateSignature(FileStream& file, Signature& signature, SignatureKind& kind,
                     std::uint64_t& signedLength) {
    if (ReadBinarySignatureBlock(file, signature, signedLength)) {
        kind = SignatureKind::Binary;
        return true;
    }
    if (ReadTextSignatureBlock(file, signature, signedLength)) {
        kind = SignatureKind::Text;
        return true;
    }
    return false;
}

void HexToBytes(std::uint8_t* out, std::size_t count, const char* text) {
    for (std::size_t i = 0; i < count; ++i) {
        // strtoul needs a terminated string, and the NUL after two characters keeps it from
        // running on into the next pair: "3F" gives 63.
        const char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
        out[i] = static_cast<std::uint8_t>(std::strtoul(pair, nullptr, 16));
    }
}

// Must give the same digest as DigestSignedPart does for the Text kind. The filter looks at one
// byte at a time, so the chunk borders do not affect the result.
Digest DigestTextPart(const std::uint8_t* data, std::size_t length) {
    CryptoPP::Weak::MD5 md5;
    std::vector<std::uint8_t> kept(std::min(length, kDigestChunk));
    for (std::size_t at = 0; at < length; at += kDigestChunk) {
        std::size_t n = std::min(kDigestChunk, length - at);
        md5.Update(kept.data(), FilterTextPart(data + at, n, kept.data()));
    }
    Digest digest{};
    md5.Final(digest.data());
    return digest;
}

bool DigestSignedPart(FileStream& file, SignatureKind kind, std::uint64_t signedLength, Digest& digest) {
    if (file.Seek(0, FileStream::Origin::Begin) != 0) return false;
    CryptoPP::Weak::MD5 md5;
    std::vector<std::uint8_t> chunk(
        static_cast<std::size_t>(std::min<std::uint64_t>(signedLength, kDigestChunk)));
    std::uint64_t left = signedLength;
    while (left > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        std::size_t done = 0;
        if (!file.Read(chunk.data(), want, done) || done != want) return false;
        // Text content is hashed without its control and non-ASCII bytes, so the same script with
        // CRLF or LF line ends has one digest. left still goes down by the bytes read, not by the
        // bytes kept.
        std::size_t use =
            kind == SignatureKind::Text ? FilterTextPart(chunk.data(), want, chunk.data()) : want;
        md5.Update(chunk.data(), use);
        left -= want;
    }
    md5.Final(digest.data());
    return true;
}

bool VerifyDsaSignature(const Digest& digest, const std::uint8_t* signature, std::size_t length,
                        const DsaPublicKey& key) {
    using CryptoPP::Integer;
    try {
        const Integer p(key.p.data(), key.p.size());
        const Integer q(key.q.data(), key.q.size());
        const Integer g(key.g.data(), key.g.size());
        const Integer y(key.y.data(), key.y.size());
        // Taken from the value of q: a q of 160 bits gives 20, so the signature must be 40 bytes,
        // r first and then s, both big-endian.
        const std::size_t half = q.ByteCount();
        if (signature == nullptr || half == 0 || length != 2 * half) return false;
        const Integer h(digest.data(), digest.size());
        const Integer r(signature, half);
        const Integer s(signature + half, half);
        // Range checks before any arithmetic: r and s lie in [1, q - 1].
        if (r >= q || r < Integer::One() || s >= q || s < Integer::One()) return false;
        // Montgomery arithmetic works only with an odd modulus.
        if (p.IsEven()) return false;
        // w exists because q is prime and s is not a multiple of it, which the range check has
        // just settled.
        const Integer w = s.InverseMod(q);
        const Integer u1 = a_times_b_mod_c(h, w, q);
        const Integer u2 = a_times_b_mod_c(r, w, q);
        CryptoPP::MontgomeryRepresentation mont(p);
        // Computes g^u1 * y^u2 mod p in one combined exponentiation; the bases go into Montgomery
        // form and the result comes back out before it is reduced mod q and compared with r.
        const Integer gy =
            mont.ConvertOut(mont.CascadeExponentiate(mont.ConvertIn(g), u1, mont.ConvertIn(y), u2));
        return gy % q == r;
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

bool VerifyStreamSignature(FileStream& file, const DsaPublicKey& key) {
    Signature signature{};
    SignatureKind kind = SignatureKind::Binary;
    std::uint64_t signedLength = 0;
    if (!LocateSignature(file, signature, kind, signedLength)) return false;
    Digest digest{};
    if (!DigestSignedPart(file, kind, signedLength, digest)) return false;
    return VerifyDsaSignature(digest, signature.data(), signature.size(), key);
}

// Opens the path through DiskFile, so anything but a regular file fails here before its content is
// read. The descriptor closes when file goes out of scope.
bool VerifyFileSignature(const std::string& path, const DsaPublicKey& key) {
    DiskFile file;
    if (!file.Open(path)) return false;
    return VerifyStreamSignature(file, key);
}

}  // namespace updsvc
