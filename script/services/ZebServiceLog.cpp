/*
 * Formats a line on the calling thread, then either emits it at once or queues it for the
 * user-interface thread. A line logged there can therefore appear ahead of worker lines still
 * queued.
 */
#include "script/services/ZebServiceLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/ZebLog.h"
#include "script/services/ZebUIThread.h"

namespace {

enum class Kind { Error, Info };

std::string FormatLine(const char* format, va_list args) {
    // Measuring consumes a va_list, so it works on a copy and leaves args for the real formatting.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return std::string();
    // One byte more for the terminator, cut off again below: "abc" needs 3, gets 4 and ends at 3.
    std::string line(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(line.data(), line.size(), format, args);
    line.resize(static_cast<std::size_t>(needed));
    return line;
}

void Emit(Kind kind, const std::string& line) {
    if (kind == Kind::Error) {
        // The finished line goes through "%s", so percent signs in it are not read as conversions.
        ZebLogError("%s", line.c_str());
    } else {
        ZebLogInfo("%s", line.c_str());
    }
}

void Log(Kind kind, const char* format, va_list args) noexcept {
    try {
        std::string line = FormatLine(format, args);
        if (ZebIsUIThread()) {
            Emit(kind, line);
        } else {
            ZebPostToUIThread([kind, line = std::move(line)] { Emit(kind, line); });
        }
    } catch (...) {
        // Out of memory while formatting or queueing: the line is lost, nothing else.
    }
}

}  // namespace

void ZebServiceLogError(const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    Log(Kind::Error, format, args);
    va_end(args);
}

void ZebServiceLogInfo(const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    Log(Kind::Info, format, args);
    va_end(args);
}
