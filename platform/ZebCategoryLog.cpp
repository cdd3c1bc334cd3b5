/*
 * Formats a printf-style line and passes it, within the call, to the sink held in one process-wide
 * atomic pointer, or to stderr when that is null. The variadic function only wraps its arguments
 * for the va_list one. The text may sit in a local buffer, so a sink that keeps it must copy it.
 */
#include "platform/ZebCategoryLog.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<ZebCategoryLogSink> g_sink{nullptr};

}  // namespace

void ZebCategoryLogToStderr(const char* category, const char* text) noexcept {
    std::fprintf(stderr, "%s: %s\n", category, text);
}

ZebCategoryLogSink ZebSetCategoryLogSink(ZebCategoryLogSink sink) { return g_sink.exchange(sink); }

void ZebCategoryLogV(const char* category, ZebCategoryLogLevel level, const char* format, std::va_list args) {
    char small[512];
    std::va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    std::string large;
    const char* text = small;
    if (length < 0) {
        text = format;  // a format the C library refuses: its text is still better than nothing
    } else if (static_cast<std::size_t>(length) >= sizeof small) {
        // 511 characters still fit in small; from 512 on, the line is formatted again with room
        // for the terminator.
        large.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        large.resize(static_cast<std::size_t>(length));
        text = large.c_str();
    }
    va_end(again);
    if (ZebCategoryLogSink sink = g_sink.load()) {
        sink(category, level, text);
    } else {
        ZebCategoryLogToStderr(category, text);
    }
}

void ZebCategoryLog(const char* category, ZebCategoryLogLevel level, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    ZebCategoryLogV(category, level, format, args);
    va_end(args);
}
