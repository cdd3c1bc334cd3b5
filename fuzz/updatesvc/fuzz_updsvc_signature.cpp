// LocateSignature on any file must agree with a direct reading of the two block formats over the
// whole file in memory, and DigestSignedPart must digest exactly the signed part it names.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "updatesvc/sig/FileStream.h"
#include "updatesvc/sig/SignatureCheck.h"

namespace {

using namespace updsvc;

void Check(bool ok) {
    if (!ok) std::abort();
}

// A FileStream over bytes in memory.
class MemoryStream final : public FileStream {
public:
    MemoryStream(const std::uint8_t* data, std::size_t size) : m_data(data) { m_size = size; }

    bool Read(void* buffer, std::size_t count, std::size_t& done) override {
        done = 0;
        // Reading at or past the end succeeds with done at 0. Seek can leave the position beyond
        // the end, and without this test the unsigned subtraction below would wrap.
        if (m_position >= m_size) return true;
        done = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - m_position));
        std::memcpy(buffer, m_data + m_position, done);
        m_position += done;
        return true;
    }
    std::int64_t Seek(std::int64_t offset, Origin origin) override {
        std::int64_t base = origin == Origin::Begin     ? 0
                            : origin == Origin::Current ? static_cast<std::int64_t>(m_position)
                                                        : static_cast<std::int64_t>(m_size);
        // A target before the start fails and leaves the position alone, while one past the end is
        // accepted.
        if (base + offset < 0) return -1;
        m_position = static_cast<std::uint64_t>(base + offset);
        return base + offset;
    }
    void Close() override {}

private:
    const std::uint8_t* m_data;
    std::uint64_t m_position = 0;
};

struct Found {
    bool found = false;
    SignatureKind kind = SignatureKind::Binary;
    std::uint64_t signedLength = 0;
    Signature signature{};
};

bool Harmless(std::uint8_t b) {
    return b == '\r' || b == '\n' || b == ' ' || b == '\t' || b == '\0' || b == 0x1A;
}

// The formats read straight off the bytes.
Found Reference(const std::uint8_t* data, std::size_t size) {
    Found f;
    // The last 48 bytes are a 40-byte signature and the 8-byte magic: in a 100-byte file 52 bytes
    // are signed, the signature is at 52 to 91 and the magic at 92 to 99.
    if (size >= 48 && std::memcmp(data + size - 8, kBinaryMagic, 8) == 0) {
        f.found = true;
        f.kind = SignatureKind::Binary;
        f.signedLength = size - 48;
        std::memcpy(f.signature.data(), data + size - 48, 40);
        return f;
    }
    if (size < 9) return f;
    long long match = -1;
    // Scans backwards, so the match nearest the end wins; for a 200-byte file the 100 tries cover
    // offsets 192 down to 93.
    for (long long n = static_cast<long long>(size) - 8, tries = 0; tries < 100 && n >= 1; --n, ++tries)
        if (std::memcmp(data + n, kTextMagic, 8) == 0) {
            match = n;
            break;
        }
    // The opening magic and 80 digits come before the closing magic, so the block starts 8 + 80 =
    // 88 bytes earlier. This also catches the -1 of no match.
    if (match < 88) return f;
    const std::size_t start = static_cast<std::size_t>(match - 88);
    if (std::memcmp(data + start, kTextMagic, 8) != 0) return f;
    for (std::size_t at = static_cast<std::size_t>(match) + 8; at < size; ++at)
        if (!Harmless(data[at])) return f;
    f.found = true;
    f.kind = SignatureKind::Text;
    f.signedLength = start;
    // A pair that is not hex does not reject the file: strtoul turns "1g" into 1 and "zz" into 0,
    // and LocateSignature must give the same bytes.
    for (std::size_t i = 0; i < 40; ++i) {
        const char pair[3] = {static_cast<char>(data[start + 8 + 2 * i]),
                              static_cast<char>(data[start + 9 + 2 * i]), '\0'};
        f.signature[i] = static_cast<std::uint8_t>(std::strtoul(pair, nullptr, 16));
    }
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryStream file(data, size);
    Found got;
    got.found = LocateSignature(file, got.signature, got.kind, got.signedLength);
    const Found want = Reference(data, size);
    Check(got.found == want.found);
    if (!got.found) return 0;
    Check(got.kind == want.kind && got.signedLength == want.signedLength && got.signature == want.signature);

    Digest digest{};
    // The stream is handed on where LocateSignature left it, with no rewind in between.
    Check(DigestSignedPart(file, got.kind, got.signedLength, digest));
    const std::size_t length = static_cast<std::size_t>(got.signedLength);
    Digest expected{};
    if (got.kind == SignatureKind::Binary) {
        CryptoPP::Weak::MD5().CalculateDigest(expected.data(), data, length);
    } else {
        // The text digest is compared with DigestTextPart run over the same bytes in memory.
        expected = DigestTextPart(data, length);
    }
    Check(digest == expected);
    return 0;
}
