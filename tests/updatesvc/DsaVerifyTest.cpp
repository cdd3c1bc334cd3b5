// The DSA check: agreement with Crypto++'s own verifier, the range checks on r and s, a second
// signer (OpenSSL) and the key the build embeds.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/dsa.h>
#include <cryptopp/gfpcrypt.h>
#include <cryptopp/md5.h>
#include <cryptopp/osrng.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/TestEnvironment.h"
#include "tests/updatesvc/support/RunProgram.h"
#include "tests/updatesvc/support/TestFiles.h"
#include "tests/updatesvc/support/TestSigner.h"
#include "updatesvc/sig/SignatureCheck.h"

namespace updsvc {
namespace {

using CryptoPP::Integer;
using test::TestSigner;

// VerifyDsaSignature takes a finished digest, while Crypto++'s verifier hashes the message itself,
// so the tests need this to feed both the same input.
Digest Md5(const std::string& message) {
    Digest digest{};
    CryptoPP::Weak::MD5().CalculateDigest(
        digest.data(), reinterpret_cast<const CryptoPP::byte*>(message.data()), message.size());
    return digest;
}

// The key's numbers are read as unsigned big-endian bytes, so both verifiers work from the same p,
// q, g and y.
CryptoPP::DSA2<CryptoPP::Weak::MD5>::Verifier CryptoppVerifier(const DsaPublicKey& key) {
    CryptoPP::DSA::PublicKey publicKey;
    publicKey.Initialize(Integer(key.p.data(), key.p.size()), Integer(key.q.data(), key.q.size()),
                         Integer(key.g.data(), key.g.size()), Integer(key.y.data(), key.y.size()));
    return CryptoPP::DSA2<CryptoPP::Weak::MD5>::Verifier(publicKey);
}

// Builds the 40-byte form by hand, r in bytes 0 to 19 and s in 20 to 39, each padded with zeros on
// the left. No range check happens here, which lets the tests encode values a signer would not
// produce.
Signature Encode(const Integer& r, const Integer& s) {
    Signature signature{};
    r.Encode(signature.data(), 20);
    s.Encode(signature.data() + 20, 20);
    return signature;
}

TEST(DsaVerifyTest, AgreesWithCryptoppOnValidAndAlteredSignatures) {
    const TestSigner& signer = TestSigner::TestKey();
    const DsaPublicKey& key = signer.PublicKey();
    const auto oracle = CryptoppVerifier(key);
    // The fixed seed repeats the same lengths and flipped bits in each run, so a failing message
    // number can be reproduced.
    std::mt19937 random(7);
    for (unsigned i = 0; i < 120; ++i) {
        // Lengths run from 0 to 299, so an empty message is possible.
        const std::string message = test::PseudoRandomBytes(random() % 300, i);
        const Digest digest = Md5(message);
        const Signature good = signer.SignMessage(message);
        Signature badR = good, badS = good;
        // XOR with a single set bit is certain to change the byte; this one lies in r, the next in
        // s.
        badR[random() % 20] ^= static_cast<std::uint8_t>(1U << (random() % 8));
        badS[20 + random() % 20] ^= static_cast<std::uint8_t>(1U << (random() % 8));
        Digest badDigest = digest;
        badDigest[random() % 16] ^= 0x80;
        auto theirs = [&](const Signature& s) {
            return oracle.VerifyMessage(reinterpret_cast<const CryptoPP::byte*>(message.data()),
                                        message.size(), s.data(), s.size());
        };
        ASSERT_TRUE(theirs(good));
        // Stops at the first valid signature refused, since comparing altered copies of it would
        // then tell little.
        ASSERT_TRUE(VerifyDsaSignature(digest, good.data(), good.size(), key)) << "message " << i;
        // Compared with the other verifier's answer instead of a fixed false: whether the flipped
        // bit leaves the number in range or not, both must decide alike.
        EXPECT_EQ(VerifyDsaSignature(digest, badR.data(), badR.size(), key), theirs(badR));
        EXPECT_EQ(VerifyDsaSignature(digest, badS.data(), badS.size(), key), theirs(badS));
        // Crypto++ cannot be asked here, because it computes the digest from the message and would
        // not see the altered one.
        EXPECT_FALSE(VerifyDsaSignature(badDigest, good.data(), good.size(), key));
    }
}

// r and s are fixed-length big-endian: a value below 2^152 starts with a zero byte.
TEST(DsaVerifyTest, VerifiesSignaturesWithLeadingZeroBytes) {
    const TestSigner& signer = TestSigner::TestKey();
    bool zeroR = false, zeroS = false;
    // With a 160-bit q, between one in 256 and one in 128 values start with a zero byte, so 20000
    // tries are ample to meet both kinds.
    for (unsigned i = 0; i < 20000 && !(zeroR && zeroS); ++i) {
        const std::string message = "leading zero " + std::to_string(i);
        const Signature signature = signer.SignMessage(message);
        const bool r0 = signature[0] == 0, s0 = signature[20] == 0;
        // Goes on only for a kind not met yet: once a zero-led r was checked, another signature
        // with only r zero-led is skipped.
        if (!(r0 && !zeroR) && !(s0 && !zeroS)) continue;
        EXPECT_TRUE(VerifyDsaSignature(Md5(message), signature.data(), signature.size(), signer.PublicKey()));
        zeroR |= r0;
        zeroS |= s0;
    }
    // Without this the test would pass even if the search had found nothing to verify.
    EXPECT_TRUE(zeroR && zeroS);
}

TEST(DsaVerifyTest, RefusesOutOfRangeValuesAndWrongLengths) {
    const TestSigner& signer = TestSigner::TestKey();
    const DsaPublicKey& key = signer.PublicKey();
    const Integer q(key.q.data(), key.q.size());
    const Digest digest = Md5("range");
    const Signature good = signer.SignMessage("range");
    const Integer r(good.data(), 20), s(good.data() + 20, 20);
    // The largest number 20 bytes can hold.
    const Integer max160 = Integer::Power2(160) - Integer::One();

    // Valid values satisfy 0 < r < q and 0 < s < q. The cases that break this keep the other
    // number from a valid signature, so just one is out of range; r = s = 1 is in range and must
    // fail on the equation itself.
    const struct {
        const char* name;
        Integer r, s;
    } cases[] = {
        {"r = 0", Integer::Zero(), s},
        {"s = 0", r, Integer::Zero()},
        {"r = q", q, s},
        {"s = q", r, q},
        {"r = q + 1", q + Integer::One(), s},
        {"s = 2^160 - 1", r, max160},
        {"r = s = 1", Integer::One(), Integer::One()},
    };
    for (const auto& c : cases) {
        const Signature signature = Encode(c.r, c.s);
        EXPECT_FALSE(VerifyDsaSignature(digest, signature.data(), signature.size(), key)) << c.name;
    }
    // The untouched signature passes with the same digest and key, so the refusals above come from
    // the replaced numbers.
    ASSERT_TRUE(VerifyDsaSignature(digest, good.data(), good.size(), key));
    EXPECT_FALSE(VerifyDsaSignature(digest, good.data(), 39, key));
    std::uint8_t longer[41] = {};
    // The first 40 bytes are a valid signature and the last is zero, so only the length can cause
    // the refusal.
    std::copy(good.begin(), good.end(), longer);
    EXPECT_FALSE(VerifyDsaSignature(digest, longer, sizeof longer, key));
    EXPECT_FALSE(VerifyDsaSignature(digest, nullptr, 40, key));
}

// OpenSSL computes the digest and signs it with the same key: a second, independent signer.
TEST(DsaVerifyTest, VerifiesFilesSignedByOpenSsl) {
    if (test::FindProgram("openssl").empty()) GTEST_SKIP() << "openssl is not installed";
    const TestSigner& signer = TestSigner::TestKey();
    const std::string dir = qztest::MakeTempDir("openssl");

    // pkeyutl signs its input as a digest without hashing it, hence the separate dgst step with
    // raw -binary output.
    auto opensslSign = [&](const std::string& signedBytes) {
        test::WriteFile(dir + "/part", signedBytes);
        EXPECT_EQ(
            test::RunProgram({"openssl", "dgst", "-md5", "-binary", "-out", dir + "/digest", dir + "/part"}),
            0);
        EXPECT_EQ(test::RunProgram({"openssl", "pkeyutl", "-sign", "-inkey", TestSigner::TestKeyPath(),
                                    "-keyform", "DER", "-in", dir + "/digest", "-out", dir + "/sig"}),
                  0);
        const std::string der = test::ReadFile(dir + "/sig");
        Signature signature{};
        // OpenSSL writes a DER sequence of two integers of varying length; this turns it into the
        // fixed 20 + 20 bytes and returns the number of bytes written.
        const std::size_t n = CryptoPP::DSAConvertSignatureFormat(
            signature.data(), signature.size(), CryptoPP::DSA_P1363,
            reinterpret_cast<const CryptoPP::byte*>(der.data()), der.size(), CryptoPP::DSA_DER);
        EXPECT_EQ(n, signature.size());
        return signature;
    };

    const std::string program = test::PseudoRandomBytes(300000, 3);
    const std::string binary = program + TestSigner::BinaryTrailer(opensslSign(program));
    const std::string script = "#!/bin/sh\r\n\techo signed by openssl\r\n# ";
    const std::string text =
        script + TestSigner::TextBlock(opensslSign(TestSigner::TextPart(script))) + "\r\n";

    for (const std::string& bytes : {binary, text}) {
        test::WriteFile(dir + "/signed", bytes);
        EXPECT_TRUE(VerifyFileSignature(dir + "/signed", signer.PublicKey()));
        std::string altered = bytes;
        // Byte 5 lies in the signed content of both files: in the script it turns the "n" of
        // "/bin" into "j".
        altered[5] ^= 0x04;
        test::WriteFile(dir + "/altered", altered);
        EXPECT_FALSE(VerifyFileSignature(dir + "/altered", signer.PublicKey()));
    }
}

TEST(DsaVerifyTest, BuiltInKeyIsAValidDsaKey) {
    const DsaPublicKey& key = BuiltInPublicKey();
    const Integer p(key.p.data(), key.p.size()), q(key.q.data(), key.q.size());
    const Integer g(key.g.data(), key.g.size()), y(key.y.data(), key.y.size());
    CryptoPP::DL_GroupParameters_DSA group;
    group.Initialize(p, q, g);
    CryptoPP::AutoSeededRandomPool rng;
    EXPECT_TRUE(group.Validate(rng, 3));
    EXPECT_EQ(p.BitCount(), 1024U);
    EXPECT_EQ(q.BitCount(), 160U);
    EXPECT_TRUE(y > Integer::One() && y < p);
    // A public key g^x lies in the subgroup of order q, so raising it to q must give 1; the range
    // check alone would let other values pass.
    EXPECT_EQ(a_exp_b_mod_c(y, q, p), Integer::One());

    const DsaPublicKey& test = TestSigner::TestKey().PublicKey();
    const bool same = key.p == test.p && key.q == test.q && key.g == test.g && key.y == test.y;
    // Either key may be built in; the test only demands that the answer matches a comparison of
    // all four numbers.
    EXPECT_EQ(BuiltInKeyIsTestKey(), same);
}

}  // namespace
}  // namespace updsvc
