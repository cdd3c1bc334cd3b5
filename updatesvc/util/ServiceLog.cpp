/*
 * Formats log lines in a fixed stack buffer and writes them to standard error, and escapes foreign
 * text so that it fits on one such line. Neither function keeps state between calls.
 */
#include "updatesvc/util/ServiceLog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace updsvc {

void LogLine(const char* format, ...) {
    char line[2048];
    int prefix = std::snprintf(line, sizeof line, "tovUpdSv: ");
    va_list args;
    va_start(args, format);
    int body = std::vsnprintf(line + prefix, sizeof line - prefix - 1, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length, so it is capped: after the 10-byte prefix at most
    // 2036 body bytes count, and the newline lands at index 2046 at the latest.
    std::size_t length = static_cast<std::size_t>(prefix) +
                         (body < 0 ? 0 : std::min<std::size_t>(body, sizeof line - prefix - 2));
    line[length++] = '\n';
    int saved = errno;
    std::size_t written = 0;
    while (written < length) {
        ssize_t n = ::write(STDERR_FILENO, line + written, length - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    errno = saved;
}

std::string Printable(std::string_view text, std::size_t limit) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::string_view shown = text.substr(0, limit);
    out.reserve(shown.size() + 8);
    // As unsigned char, bytes from 0x80 on cannot give negative indexes into kHex. A line feed,
    // 0x0A, becomes \x0A.
    for (unsigned char c : shown) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

}  // namespace updsvc
