// ParseLaunchRequest on any message must agree with a plain reading of the format: three
// NUL-terminated strings within the bytes, the third "" or decimal digits up to 4294967295.
// FormatReply must give 19 bytes that read back as the numbers it was given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "updatesvc/server/Protocol.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The session text as a number, or -1 when it is not one the service accepts.
long long ReferenceSession(std::string_view text) {
    if (text.empty()) return 0;
    if (text.find_first_not_of("0123456789") != std::string_view::npos) return -1;
    const std::size_t significant = text.find_first_not_of('0');
    if (significant == std::string_view::npos) return 0;
    text.remove_prefix(significant);
    if (text.size() > 10) return -1;
    unsigned long long value = 0;
    for (char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
    return value > 0xFFFFFFFFULL ? -1 : static_cast<long long>(value);
}

void CheckReply(std::uint32_t status, std::uint32_t detail) {
    const auto reply = updsvc::FormatReply(status, detail);
    Check(reply.size() == 19 && reply[8] == '\0' && reply[17] == '\0' && reply[18] == '\0');
    for (std::size_t i : {0, 9}) {
        for (std::size_t k = i; k < i + 8; ++k)
            Check((reply[k] >= '0' && reply[k] <= '9') || (reply[k] >= 'A' && reply[k] <= 'F'));
    }
    Check(std::strtoul(reply.data(), nullptr, 16) == status);
    Check(std::strtoul(reply.data() + 9, nullptr, 16) == detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Messages longer than the buffer never reach the parser.
    if (size > updsvc::kRequestBufferBytes) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = updsvc::ParseLaunchRequest(std::span<const char>(bytes.data(), bytes.size()));

    const std::size_t first = bytes.find('\0');
    const std::size_t second = first == std::string_view::npos ? first : bytes.find('\0', first + 1);
    const std::size_t third = second == std::string_view::npos ? second : bytes.find('\0', second + 1);
    if (third == std::string_view::npos) {
        Check(!parsed);
    } else {
        const long long session = ReferenceSession(bytes.substr(second + 1, third - second - 1));
        Check(parsed.has_value() == (session >= 0));
        if (parsed) {
            Check(parsed->path == bytes.substr(0, first));
            Check(parsed->commandLine == bytes.substr(first + 1, second - first - 1));
            Check(parsed->sessionId == static_cast<std::uint32_t>(session));
        }
    }

    if (size >= 8) {
        std::uint32_t status = 0, detail = 0;
        std::memcpy(&status, data, 4);
        std::memcpy(&detail, data + 4, 4);
        CheckReply(status, detail);
    }
    return 0;
}
