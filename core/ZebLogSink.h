#pragma once
// Where log lines go: the process's debug window. The window lives in a higher layer, which
// installs its sink at start-up; until then a neutral sink drops every line. Texts arrive as UTF-16
// without a trailing line break (the window adds one per text). The window creates itself on first
// use, so a sink must not be called for lines the debug level stops.
// Thread: the user-interface thread.
#include "core/QZString.h"

class ZebLogSink {
public:
    virtual ~ZebLogSink() = default;

    // Black text, no time stamp.
    virtual void Print(const CStringW& text) = 0;
    // Black text after the window's date-and-time prefix.
    virtual void PrintTimed(const CStringW& text) = 0;
    // Red text.
    virtual void PrintError(const CStringW& text) = 0;
    // Red "[widget] message (file: Line n)".
    virtual void PrintScriptError(const CStringW& message, const CStringW& widgetName,
                                  const CStringW& fileName, int line) = 0;
    // Black "[widget] message (file)".
    virtual void PrintScriptWarning(const CStringW& message, const CStringW& widgetName,
                                    const CStringW& fileName) = 0;
    // Blue text.
    virtual void PrintInfo(const CStringW& text) = 0;
    // Makes the window visible.
    virtual void ShowWindow() = 0;
};

// Installs the sink (not owned; it must outlive its installation). Null restores the neutral sink.
// A sink also receives the lines of the platform layers (ZebRoutePlatformLog) while it is installed.
void ZebSetLogSink(ZebLogSink* sink) noexcept;
// The installed sink, or the neutral one.
ZebLogSink& ZebGetLogSink() noexcept;
