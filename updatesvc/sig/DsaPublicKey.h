#pragma once
// DsaPublicKey: the maker's DSA verification key (p 1024 bits, q 160 bits, g, y), each value an
// unsigned big-endian byte string of fixed length. The built-in key comes from the key file the
// build was configured with; it is public, so it lives in read-only data.
#include <array>
#include <cstdint>

namespace updsvc {

struct DsaPublicKey {
    static constexpr std::size_t kPrimeBytes = 128;
    static constexpr std::size_t kSubgroupBytes = 20;

    std::array<std::uint8_t, kPrimeBytes> p;
    std::array<std::uint8_t, kSubgroupBytes> q;
    std::array<std::uint8_t, kPrimeBytes> g;
    std::array<std::uint8_t, kPrimeBytes> y;
};

// The key the build embeds.
const DsaPublicKey& BuiltInPublicKey();
// True when the embedded key is the repository's test key, whose private half is public.
bool BuiltInKeyIsTestKey();

}  // namespace updsvc
