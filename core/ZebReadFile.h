#pragma once
// The one decoder through which outside text (widget files, scripts, string tables, command output,
// web responses) becomes engine text: UTF-16 with a byte-order mark in either order, a charset
// declared in an XML declaration or an HTML meta tag, the caller's preferred code page, UTF-8, and
// last the system code pages. Beside it, whole-file readers and two path checks. The decoder keeps
// no state and may run on any thread; the main-file encoding belongs to the user-interface thread.
#include "core/QZBuffer.h"
#include "core/QZString.h"
#include "platform/codepage/ZebCodePage.h"
#include "platform/codepage/ZebDetectCharset.h"

// Decodes the bytes: a byte-order mark (FF FE or FE FF) first; then the declared charset (a declared
// UTF-8 must be valid, else the bytes fall through to the last resort); then the preferred code page
// (-1 for none; read, never written) and UTF-8, whose invalid sequences are substituted; a leading
// U+FEFF is dropped. Only bytes that none of these decoded take the Macintosh, then the ANSI code
// page. An empty input gives "". Never throws.
QZString ZebReadFile(const QZBuffer& bytes, const int& preferredCodePage);
// The same decoding of bytes the caller gives up: where the text is the bytes as they stand (UTF-8,
// or ASCII in a code page that keeps it) the text takes over their block instead of a copy. The
// buffer is left empty.
QZString ZebReadFile(QZBuffer&& bytes, const int& preferredCodePage);

// ZebReadFile of the whole file; "" when ZebIsPathClean rejects the path (the file system is not
// touched) and when the file cannot be read.
QZString ZebReadTextFile(const QZString& path, const int& preferredCodePage);

// Reads the whole file and decodes it with no preferred code page; false (text untouched) when the
// file cannot be read.
bool ZebReadFileToString(const QZString& path, QZString& text);

// False when a character of the path is below U+0020 or one of < > " |; true otherwise (also for "").
bool ZebIsPathClean(const QZString& path);

// False for an empty path, a path ZebIsPathClean rejects and a file that cannot be read whole.
bool ZebIsReadableFile(const QZString& path);

// The declared charset's code page, or -1 (see ZebDetectCharset in platform/codepage).
inline int ZebDetectCharset(const QZBuffer& bytes) {
    return ZebDetectCharset(std::string_view(reinterpret_cast<const char*>(bytes.GetData()),
                                             static_cast<std::size_t>(bytes.GetLength())));
}

// The code page the widget loader stored for the widget's main file (-1, no preference, at first);
// include() passes it back as its preferred code page.
void ZebSetMainFileEncoding(int codePage);
int ZebGetMainFileEncoding();
