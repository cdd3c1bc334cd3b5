#pragma once
// The script engine's error reporter: turns an error or warning report into the debug window's
// lines. Every error line of a script carries a prefix built from the report's file label
// ("<label>:<file>" or just the label) and line: "image1/onMouseDown [main.js:7] ". The last line
// of the message goes out as a script error with the file label and line; when the report carries
// the offending source line, a second line shows it with a caret under the error position.
// The engine reports no errors by itself any more: every place that enters script and sees it fail
// hands the pending exception to ZebJSReportPendingException, and warnings arrive through the
// warning reporter. Script text only ever travels as a "%s" argument, never as a format.
// Thread: the user-interface thread.
#include <jsapi.h>

#include <cstddef>
#include <string>

// The prefix for a report of that file label and line ("" without a file label).
std::string ZebJSErrorPrefix(const char* fileName, unsigned line, bool warning);
// One '.' per column of the source line before the error offset; a tab advances to the next
// multiple of 8 columns. Offsets and counts are in UTF-16 units; a surrogate pair is one column.
std::string ZebJSCaretDots(const char16_t* sourceLine, std::size_t length, std::size_t offset);

// Logs the report (null: the message alone as an error line).
void ZebJSErrorReporter(JSContext* cx, const char* message, JSErrorReport* report) noexcept;
// The engine's warning callback.
void ZebJSWarningReporter(JSContext* cx, JSErrorReport* report);
// Takes the pending exception, reports it and leaves none pending. False when none was pending (a
// native or interrupt ended the script on purpose, without a message).
bool ZebJSReportPendingException(JSContext* cx) noexcept;
