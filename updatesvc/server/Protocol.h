#pragma once
// The service's wire format. A request is one message of at most 32768 bytes holding three
// NUL-terminated strings: the program path, the command line and the session id in decimal (""
// for session 0). The reply is 19 bytes: the status as "%08X", a NUL, the detail as "%08X" and
// two NULs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace updsvc {

inline constexpr std::size_t kRequestBufferBytes = 32768;
inline constexpr std::size_t kReplyBytes = 19;

inline constexpr std::uint32_t kStatusEnded = 0;     // detail: the program's exit code
inline constexpr std::uint32_t kStatusStopping = 1;  // detail: kDetailStopping
inline constexpr std::uint32_t kStatusFailed = 2;    // detail: 0 (file not accepted) or an errno
inline constexpr std::uint32_t kDetailStopping = 0xFFFFFFFFU;
inline constexpr std::uint32_t kDetailRefused = 0;

struct LaunchRequest {
    std::string path;
    std::string commandLine;
    std::uint32_t sessionId = 0;
};

// The request in `bytes`, or nothing when it is not a valid request: fewer than three NULs
// within the bytes, or a session id that is not "" or decimal digits up to 4294967295. Bytes
// after the third NUL are ignored.
std::optional<LaunchRequest> ParseLaunchRequest(std::span<const char> bytes);

std::array<char, kReplyBytes> FormatReply(std::uint32_t status, std::uint32_t detail);

}  // namespace updsvc
