// The request and reply bytes.
#include <gtest/gtest.h>

#include <string>

#include "updatesvc/server/Protocol.h"

namespace updsvc {
namespace {

using namespace std::string_literals;

// The s suffix keeps the NULs inside the literals. Some literals are split after \0 because a
// following digit would be read as part of the octal escape: "\0" "2" is two bytes, "\02" only
// one.
TEST(ProtocolTest, ParsesOnlyRequestsWithThreeTerminatedStrings) {
    // Three bytes short of the buffer, so that three more fill it exactly: with three NULs the
    // request parses, with "x" as the last byte the third string has no end and it is refused.
    const std::string full(kRequestBufferBytes - 3, 'p');
    const struct {
        const char* name;
        std::string bytes;
        // No value means the request must be refused. The session must fit 32 bits: 4294967295 is
        // accepted, and one more is refused instead of wrapping to 0.
        std::optional<LaunchRequest> expected;
    } cases[] = {
        {"plain",
         "/opt/u/setup\0setup /q\0"
         "2\0"s,
         LaunchRequest{"/opt/u/setup", "setup /q", 2}},
        {"empty session is 0", "/p\0cmd\0\0"s, LaunchRequest{"/p", "cmd", 0}},
        {"all empty", "\0\0\0"s, LaunchRequest{"", "", 0}},
        {"bytes after the third NUL",
         "/p\0c\0"
         "7\0junk"s,
         LaunchRequest{"/p", "c", 7}},
        {"leading zeros",
         "/p\0c\0"
         "007\0"s,
         LaunchRequest{"/p", "c", 7}},
        {"largest session",
         "/p\0c\0"
         "4294967295\0"s,
         LaunchRequest{"/p", "c", 4294967295U}},
        {"a full buffer ending in NUL", full + "\0\0\0"s, LaunchRequest{full, "", 0}},
        {"a full buffer without a final NUL", full + "\0\0x"s, std::nullopt},
        {"only two strings", "/p\0c\0"s, std::nullopt},
        {"no NUL at all", "/p"s, std::nullopt},
        {"session too large",
         "/p\0c\0"
         "4294967296\0"s,
         std::nullopt},
        {"negative session", "/p\0c\0-1\0"s, std::nullopt},
        {"blank before the session", "/p\0c\0 2\0"s, std::nullopt},
        {"trailing letter",
         "/p\0c\0"
         "2x\0"s,
         std::nullopt},
        {"not a number", "/p\0c\0abc\0"s, std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<LaunchRequest> parsed = ParseLaunchRequest(c.bytes);
        // Has to stop the test on a mismatch, because the lines below read both values.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->path, c.expected->path) << c.name;
        EXPECT_EQ(parsed->commandLine, c.expected->commandLine) << c.name;
        EXPECT_EQ(parsed->sessionId, c.expected->sessionId) << c.name;
    }
}

// Eight digits and a NUL, eight digits and two NULs: 9 + 10 = 19 bytes. The detail 3010 is 11 *
// 256 + 12 * 16 + 2, hence 00000BC2.
TEST(ProtocolTest, ReplyIsNineteenBytesOfUpperCaseHex) {
    const struct {
        std::uint32_t status, detail;
        std::string bytes;
    } cases[] = {
        {kStatusEnded, 3010,
         "00000000\0"
         "00000BC2\0\0"s},
        {kStatusFailed, kDetailRefused,
         "00000002\0"
         "00000000\0\0"s},
        {kStatusStopping, kDetailStopping,
         "00000001\0"
         "FFFFFFFF\0\0"s},
    };
    for (const auto& c : cases) {
        const auto reply = FormatReply(c.status, c.detail);
        // The length is passed explicitly, since a string built from the pointer alone would end
        // at the first NUL.
        EXPECT_EQ(std::string(reply.data(), reply.size()), c.bytes);
    }
}

}  // namespace
}  // namespace updsvc
