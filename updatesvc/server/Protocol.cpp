/*
 * Turns the raw bytes of a request into a LaunchRequest and two status numbers into the fixed
 * reply. Both directions work on memory only and share no state.
 */
#include "updatesvc/server/Protocol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace updsvc {
namespace {

std::optional<std::uint32_t> ParseSessionId(std::string_view text) {
    if (text.empty()) return 0U;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so value stays below 2^32 before the next multiplication and a
        // long run of digits cannot overflow 64 bits.
        if (value > 0xFFFFFFFFULL) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<LaunchRequest> ParseLaunchRequest(std::span<const char> bytes) {
    std::string_view parts[3];
    std::size_t start = 0;
    for (std::string_view& part : parts) {
        auto nul = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(), '\0');
        if (nul == bytes.end()) return std::nullopt;
        std::size_t end = static_cast<std::size_t>(nul - bytes.begin());
        part = std::string_view(bytes.data() + start, end - start);
        // The next search starts just past this NUL; at the end of the bytes it finds nothing and
        // the request is refused.
        start = end + 1;
    }
    std::optional<std::uint32_t> session = ParseSessionId(parts[2]);
    if (!session) return std::nullopt;
    return LaunchRequest{std::string(parts[0]), std::string(parts[1]), *session};
}

std::array<char, kReplyBytes> FormatReply(std::uint32_t status, std::uint32_t detail) {
    // Zero-filled, so bytes 8, 17 and 18 stay NUL: status 2 with detail 13 gives "00000002" at 0
    // and "0000000D" at 9.
    std::array<char, kReplyBytes> reply{};
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(status));
    std::memcpy(reply.data(), text, 8);
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(detail));
    std::memcpy(reply.data() + 9, text, 8);
    return reply;
}

}  // namespace updsvc
