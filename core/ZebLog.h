#pragma once
// The engine's diagnostic output: printf-style messages, each handed as one line to the debug
// window (ZebLogSink) when the widget's debug level lets it through. The level is read before
// anything is formatted. These functions never throw; bytes that are not UTF-8 in the formatted
// text become U+FFFD. Outside text (script messages, file names, paths) must be an argument, never
// the format: write ZebLogError("%s", text), not ZebLogError(text).
// Thread: called on the user-interface thread, which owns the debug window.
#include "core/QZString.h"

#if defined(__GNUC__)
// A non-literal format without arguments is the classic format-string fault; make it an error
// wherever the log functions are used.
#pragma GCC diagnostic error "-Wformat-security"
#endif

// Debug levels of the widget runtime.
enum ZebDebugLevel : int {
    kZebDebugOff = 1,
    kZebDebugOn = 2,
    kZebDebugErrors = 3,
    kZebDebugVerbose = 4,
};

// Plain text, no time stamp. Levels 2, 3, 4.
void ZebLogPrint(const char* format, ...) noexcept QZ_PRINTF_FORMAT(1, 2);
// Text with the debug window's date-and-time prefix. Levels 2, 3, 4.
void ZebLog(const char* format, ...) noexcept QZ_PRINTF_FORMAT(1, 2);
// Shows the debug window, then the text in red. Levels 2, 3, 4.
void ZebLogError(const char* format, ...) noexcept QZ_PRINTF_FORMAT(1, 2);
// "[widget] message (file: Line n)" in red, without showing the window. Levels 2, 3, 4.
void ZebLogScriptError(const char* fileName, int line, const char* format, ...) noexcept
    QZ_PRINTF_FORMAT(3, 4);
// "[widget] message (file)" in black. Levels 2, 3, 4.
void ZebLogScriptWarning(const char* fileName, const char* format, ...) noexcept QZ_PRINTF_FORMAT(2, 3);
// Text in blue. Levels 2, 3, 4.
void ZebLogInfo(const char* format, ...) noexcept QZ_PRINTF_FORMAT(1, 2);
// Text in blue. Level 4 only.
void ZebLogVerbose(const char* format, ...) noexcept QZ_PRINTF_FORMAT(1, 2);

// Whether QUILLOMATICS_LOG_STDERR=1 copies every line of these functions to stderr.
bool ZebLogMirrorsToStderr() noexcept;

// The texts the debug window shows for script errors and warnings: "[widget] message (file: Line n)"
// and "[widget] message (file)".
QZString ZebScriptErrorLine(const QZString& widgetName, const QZString& message, const QZString& fileName,
                            int line);
QZString ZebScriptWarningLine(const QZString& widgetName, const QZString& message, const QZString& fileName);
