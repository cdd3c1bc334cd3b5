/*
 * Loads a DSA private key once, keeps its public half as fixed-width byte arrays, and builds
 * signed files from it in memory. Both formats go through SignMessage: the binary form signs the
 * content as it is and appends the raw signature, while the text form signs only the bytes
 * TextPart keeps and appends the signature in hex between two markers. After construction nothing
 * in a signer changes, so one instance can serve many callers.
 */
#include "tests/updatesvc/support/TestSigner.h"

// Must come before md5.h, since Crypto++ offers the Weak namespace, where MD5 lives, only when
// this is defined.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/dsa.h>
#include <cryptopp/files.h>
#include <cryptopp/gfpcrypt.h>
#include <cryptopp/md5.h>
#include <cryptopp/osrng.h>

#include <cstdio>
#include <stdexcept>

#ifndef UPDSVC_TEST_KEY_DIR
#error "UPDSVC_TEST_KEY_DIR must name the folder of the test key"
#endif

namespace updsvc::test {

struct TestSigner::Key {
    CryptoPP::DSA_RFC6979<CryptoPP::Weak::MD5>::PrivateKey privateKey;
};

namespace {

template <std::size_t N>
void Encode(const CryptoPP::Integer& value, std::array<std::uint8_t, N>& out) {
    // Big-endian and padded on the left with zeros to N bytes: 0x1234 in four bytes becomes 00 00
    // 12 34.
    value.Encode(out.data(), out.size());
}

std::string Hex(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Two digits and the terminating NUL that snprintf writes.
    char pair[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", data[i]);
        out += pair;
    }
    return out;
}

}  // namespace

TestSigner::TestSigner(const std::string& derKeyPath) : m_key(std::make_unique<Key>()) {
    try {
        // The file is read as a plain DSA key, and its numbers are then copied into the RFC 6979
        // key type that the signer takes.
        CryptoPP::DSA::PrivateKey dsaKey;
        CryptoPP::FileSource file(derKeyPath.c_str(), true);
        dsaKey.Load(file);
        const auto& group = dsaKey.GetGroupParameters();
        m_key->privateKey.Initialize(group.GetModulus(), group.GetSubgroupOrder(), group.GetGenerator(),
                                     dsaKey.GetPrivateExponent());
        CryptoPP::DSA::PublicKey publicKey;
        // The public value y is computed from the private exponent, so the two halves match.
        dsaKey.MakePublicKey(publicKey);
        Encode(group.GetModulus(), m_public.p);
        Encode(group.GetSubgroupOrder(), m_public.q);
        Encode(group.GetGenerator(), m_public.g);
        Encode(publicKey.GetPublicElement(), m_public.y);
    } catch (const CryptoPP::Exception& e) {
        throw std::runtime_error("cannot load the DSA key " + derKeyPath + ": " + e.what());
    }
}

TestSigner::~TestSigner() = default;

std::string TestSigner::TestKeyPath() { return std::string(UPDSVC_TEST_KEY_DIR) + "/test-private-key.der"; }

const TestSigner& TestSigner::TestKey() {
    // Loaded at the first call. If loading throws, the static stays uninitialised and the next
    // call tries again.
    static const TestSigner signer(TestKeyPath());
    return signer;
}

Signature TestSigner::SignMessage(std::string_view message) const {
    // The interface asks for a generator, but the RFC 6979 nonce comes from the key and the
    // digest, so equal messages give equal signatures.
    CryptoPP::AutoSeededRandomPool rng;
    CryptoPP::DSA_RFC6979<CryptoPP::Weak::MD5>::Signer signer(m_key->privateKey);
    Signature signature{};
    // Checked before signing, because the signer writes that many bytes into the fixed array. A
    // key with a longer subgroup order would overrun it.
    if (signer.MaxSignatureLength() != signature.size())
        throw std::runtime_error("the key does not make 40-byte signatures");
    signer.SignMessage(rng, reinterpret_cast<const CryptoPP::byte*>(message.data()), message.size(),
                       signature.data());
    return signature;
}

std::string TestSigner::BinaryTrailer(const Signature& signature) {
    std::string trailer(reinterpret_cast<const char*>(signature.data()), signature.size());
    trailer.append(kBinaryMagic, sizeof kBinaryMagic);
    return trailer;
}

// The 40 signature bytes become 80 uppercase hex digits between two copies of the marker.
std::string TestSigner::TextBlock(const Signature& signature) {
    std::string block(kTextMagic, sizeof kTextMagic);
    block += Hex(signature.data(), signature.size());
    block.append(kTextMagic, sizeof kTextMagic);
    return block;
}

std::string TestSigner::TextPart(std::string_view content) {
    std::string part;
    for (char c : content) {
        auto b = static_cast<unsigned char>(c);
        // Line breaks, tabs and bytes from 0x80 up are dropped: "a\r\nb" signs as "ab", so changed
        // line endings leave a signature valid.
        if (b >= 0x20 && b <= 0x7F) part += c;
    }
    return part;
}

std::string TestSigner::SignBinary(std::string_view content) const {
    return std::string(content) + BinaryTrailer(SignMessage(content));
}

std::string TestSigner::SignText(std::string_view content, std::string_view after) const {
    // Only the signed message is filtered; the content itself is written out unchanged.
    return std::string(content) + TextBlock(SignMessage(TextPart(content))) + std::string(after);
}

std::string TestSigner::KeyFileText() const {
    return "p = " + Hex(m_public.p.data(), m_public.p.size()) + "\n" +
           "q = " + Hex(m_public.q.data(), m_public.q.size()) + "\n" +
           "g = " + Hex(m_public.g.data(), m_public.g.size()) + "\n" +
           "y = " + Hex(m_public.y.data(), m_public.y.size()) + "\n";
}

}  // namespace updsvc::test
