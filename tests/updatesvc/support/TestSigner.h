#pragma once
// TestSigner: signs files in both of the service's formats with a DSA private key (Crypto++,
// deterministic RFC 6979 signatures over MD5), for tests, benchmarks and the tovsign tool. The
// repository's test key is the default; its private half is public, so nothing it signs may
// ever be trusted outside tests.
#include <memory>
#include <string>
#include <string_view>

#include "updatesvc/sig/DsaPublicKey.h"
#include "updatesvc/sig/SignatureCheck.h"

namespace updsvc::test {

class TestSigner {
public:
    // Loads a PKCS#8 DER DSA private key; throws std::runtime_error when it cannot.
    explicit TestSigner(const std::string& derKeyPath);
    TestSigner(const TestSigner&) = delete;
    TestSigner& operator=(const TestSigner&) = delete;
    ~TestSigner();

    // The repository's test key.
    static const TestSigner& TestKey();
    static std::string TestKeyPath();

    const DsaPublicKey& PublicKey() const { return m_public; }

    // r || s over MD5(message).
    Signature SignMessage(std::string_view message) const;

    // `content` followed by r, s and "TOVSignd".
    std::string SignBinary(std::string_view content) const;
    // `content`, the text block over its text part, then `after` (unsigned).
    std::string SignText(std::string_view content, std::string_view after = "\n") const;

    static std::string BinaryTrailer(const Signature& signature);
    static std::string TextBlock(const Signature& signature);
    // The bytes of `content` that the text form signs.
    static std::string TextPart(std::string_view content);
    // The key as a key file of the build (p, q, g, y lines).
    std::string KeyFileText() const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;  // keeps Crypto++ out of the tests' headers
    DsaPublicKey m_public{};
};

}  // namespace updsvc::test
