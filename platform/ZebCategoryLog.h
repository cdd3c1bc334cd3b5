#pragma once
// The log lines of the Qt-free platform stand-ins that report under a category name of their own
// (the messages layer "quillomatics.ipc", the process layer "quillomatics.process"). A line goes to
// the installed sink with its category and level; with no sink installed it is written to stderr as
// "<category>: <text>", the form Qt gives a category's line by default. The Qt adapters of those
// layers install a sink that hands each line to the Qt logging category of the same name, so Qt's
// category rules and message handler treat these lines as they treat Qt's own. Lines may come from
// any thread; a sink must take them from any thread.
#include <cstdarg>

enum class ZebCategoryLogLevel { Debug, Info, Warning, Critical };

// `category` is a string with static storage (the layer's own constant).
using ZebCategoryLogSink = void (*)(const char* category, ZebCategoryLogLevel level, const char* text);

// Installs a sink (nullptr: back to stderr); returns the one installed before.
ZebCategoryLogSink ZebSetCategoryLogSink(ZebCategoryLogSink sink);

// Formats one line (printf style; never pass outside text as the format) and hands it on.
void ZebCategoryLog(const char* category, ZebCategoryLogLevel level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void ZebCategoryLogV(const char* category, ZebCategoryLogLevel level, const char* format, std::va_list args)
    __attribute__((format(printf, 3, 0)));
