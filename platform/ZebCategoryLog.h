#pragma once
// The log lines of the Qt-free platform stand-ins, each under a category name of its own (the
// settings store "quillomatics.registry", the messages layer "quillomatics.ipc", the process layer
// "quillomatics.process"), and of the engine's Qt logging categories, which the Qt adapter
// ZebForwardQtCategoryLog hands here: the one path of the platform's lines. A line goes to the
// installed sink with its category and level; with no sink installed it is written to stderr as
// "<category>: <text>", the form Qt gives a category's line by default. The core installs the sink
// that brings the lines to the log functions and so to the debug window (ZebRoutePlatformLog).
// Lines may come from any thread; a sink must take them from any thread.
#include <cstdarg>

enum class ZebCategoryLogLevel { Debug, Info, Warning, Critical };

// `category` is a string with static storage (the layer's own constant).
using ZebCategoryLogSink = void (*)(const char* category, ZebCategoryLogLevel level, const char* text);

// Installs a sink (nullptr: back to stderr); returns the one installed before.
ZebCategoryLogSink ZebSetCategoryLogSink(ZebCategoryLogSink sink);

// What the default sink does: the line on stderr as "<category>: <text>".
void ZebCategoryLogToStderr(const char* category, const char* text) noexcept;

// Formats one line (printf style; never pass outside text as the format) and hands it on.
void ZebCategoryLog(const char* category, ZebCategoryLogLevel level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void ZebCategoryLogV(const char* category, ZebCategoryLogLevel level, const char* format, std::va_list args)
    __attribute__((format(printf, 3, 0)));
