/*
 * Turns printf-style calls into single lines and hands them to the installed log sink, with an
 * optional copy to stderr. The public functions gather their variable arguments and call Emit or
 * EmitScript, which first decide from the debug level and the mirror setting whether the line is
 * wanted, then format it once and deliver it. Exceptions that leave these two end in the public
 * function.
 */
#include "core/ZebLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ZebLogContext.h"
#include "core/ZebLogSink.h"
#include "core/ZebScopedNumericLocale.h"
#include "core/ZebTextCodec.h"

namespace {

enum class LineKind { Print, Timed, Error, ScriptError, ScriptWarning, Info, Verbose };

// The names are the tags of the stderr copy, as in "[script error] ...".
const char* KindName(LineKind kind) noexcept {
    switch (kind) {
        case LineKind::Print:
            return "print";
        case LineKind::Timed:
            return "log";
        case LineKind::Error:
            return "error";
        case LineKind::ScriptError:
            return "script error";
        case LineKind::ScriptWarning:
            return "script warning";
        case LineKind::Info:
            return "info";
        case LineKind::Verbose:
            return "verbose";
    }
    return "log";
}

// QUILLOMATICS_LOG_STDERR=1 copies every line to stderr, whatever the debug level; read once.
bool MirrorToStderr() noexcept {
    static const bool mirror = [] {
        const char* value = std::getenv("QUILLOMATICS_LOG_STDERR");
        // Only the exact value "1" switches the copy on; "true" or "01" leaves it off.
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return mirror;
}

// Verbose lines need exactly the verbose level. The other kinds pass at every value except off, so
// an unlisted level such as 0 or 5 lets them through too.
bool Passes(LineKind kind, int level) noexcept {
    if (kind == LineKind::Verbose) {
        return level == kZebDebugVerbose;
    }
    return level != kZebDebugOff;
}

// Text that may hold bytes that are not UTF-8 (file names, outside text given as arguments), with
// each such byte replaced by U+FFFD, so that logging never fails on it.
QZString SanitisedText(const char* bytes, size_t n) {
    if (bytes == nullptr || n == 0) {
        return QZString();
    }
    std::string clean;
    clean.reserve(n);
    size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the length of the sequence: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3
        // and 0xF0 gives 4. Zero marks a byte that cannot start one, namely 0x80 to 0xBF and 0xF8
        // upwards.
        const int length = lead < 0x80   ? 1
                           : lead < 0xC0 ? 0
                           : lead < 0xE0 ? 2
                           : lead < 0xF0 ? 3
                           : lead < 0xF8 ? 4
                                         : 0;
        // Comparing with the bytes left keeps the loop below from reading past the end. A text
        // ending in 0xE2 0x82 needs a third byte, so both bytes are replaced, one after the other.
        bool whole = length > 0 && static_cast<size_t>(length) <= n - i;
        for (int k = 1; whole && k < length; ++k) {
            whole = (static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]) & 0xC0) == 0x80;
        }
        if (whole) {
            clean.append(bytes + i, static_cast<size_t>(length));
            i += static_cast<size_t>(length);
        } else {
            clean.append("\xEF\xBF\xBD");
            // Only one byte is skipped, so a good character right after a bad byte survives: 0xC3
            // 0x41 becomes U+FFFD and "A".
            ++i;
        }
    }
    return QZString(std::string_view(clean));
}

QZString SanitisedText(const char* text) {
    return text != nullptr ? SanitisedText(text, std::strlen(text)) : QZString();
}

// Formats like QZString::Format, but replaces bytes that are not UTF-8 instead of failing.
QZString FormatMessage(const char* format, va_list args) QZ_PRINTF_FORMAT(1, 0);
QZString FormatMessage(const char* format, va_list args) {
    if (format == nullptr || *format == '\0') {
        return QZString();
    }
    ZebScopedNumericLocale numeric;
    // Each vsnprintf pass uses up the list it reads, so both work on copies; the caller still ends
    // its own list.
    va_list measure;
    va_copy(measure, args);
    // The measuring pass writes nothing and returns the length without the terminator. A negative
    // result means the formatting failed, and it gives an empty text just as zero does.
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed <= 0) {
        return QZString();
    }
    // One extra byte holds the terminator that vsnprintf writes, and the resize below cuts it off
    // again. "%d" with 42 measures 2, gets a buffer of 3 and ends with size 2.
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    va_list write;
    va_copy(write, args);
    std::vsnprintf(text.data(), text.size(), format, write);
    va_end(write);
    text.resize(static_cast<size_t>(needed));
    int count = 0;
    // Valid text is taken as it stands; the byte-by-byte copy runs only when this check fails.
    if (ZebValidateUTF8(text.data(), needed, &count)) {
        return QZString(std::string_view(text));
    }
    return SanitisedText(text.data(), text.size());
}

void WriteMirror(LineKind kind, const QZString& text) noexcept {
    std::string line = "[";
    line += KindName(kind);
    line += "] ";
    line.append(text.c_str(), static_cast<size_t>(text.GetByteLength()));
    line += '\n';
    // One write per line, so lines from several processes do not interleave within a line.
    std::fwrite(line.data(), 1, line.size(), stderr);
    // Pushes the line out at once in case stderr is buffered, so that a crash right afterwards
    // does not lose it.
    std::fflush(stderr);
}

// Formats and hands on one plain (non-script) line.
void Emit(LineKind kind, const char* format, va_list args) QZ_PRINTF_FORMAT(2, 0);
void Emit(LineKind kind, const char* format, va_list args) {
    const bool passes = Passes(kind, ZebGetLogContext().GetDebugLevel());
    const bool mirror = MirrorToStderr();
    // The mirror ignores the level, so a line the level stops is still formatted while mirroring
    // is on.
    if (!passes && !mirror) {
        return;
    }
    const QZString text = FormatMessage(format, args);
    if (mirror) {
        WriteMirror(kind, text);
    }
    // A line formatted only for the mirror must stop before the sink, whose window would otherwise
    // create itself.
    if (!passes) {
        return;
    }
    ZebLogSink& sink = ZebGetLogSink();
    const CStringW wide = text.ToCStringW();
    switch (kind) {
        case LineKind::Print:
            sink.Print(wide);
            break;
        case LineKind::Timed:
            sink.PrintTimed(wide);
            break;
        case LineKind::Error:
            sink.ShowWindow();
            sink.PrintError(wide);
            break;
        case LineKind::Info:
        case LineKind::Verbose:
            sink.PrintInfo(wide);
            break;
        // Script lines take the route through EmitScript, which has the widget and file they need;
        // the cases stand here only to complete the switch.
        case LineKind::ScriptError:
        case LineKind::ScriptWarning:
            break;
    }
}

void EmitScript(LineKind kind, const char* fileName, int line, const char* format, va_list args)
    QZ_PRINTF_FORMAT(4, 0);
// Follows the same steps as Emit, but the sink receives message, widget and file separately, while
// the mirror needs them already joined into one line.
void EmitScript(LineKind kind, const char* fileName, int line, const char* format, va_list args) {
    const ZebLogContext& context = ZebGetLogContext();
    const bool passes = Passes(kind, context.GetDebugLevel());
    const bool mirror = MirrorToStderr();
    if (!passes && !mirror) {
        return;
    }
    const QZString message = FormatMessage(format, args);
    // The file name is not part of the formatted message, so it needs its own cleaning; null
    // becomes an empty text.
    const QZString file = SanitisedText(fileName);
    const QZString widget = context.GetWidgetName();
    if (mirror) {
        WriteMirror(kind, kind == LineKind::ScriptError ? ZebScriptErrorLine(widget, message, file, line)
                                                        : ZebScriptWarningLine(widget, message, file));
    }
    if (!passes) {
        return;
    }
    ZebLogSink& sink = ZebGetLogSink();
    if (kind == LineKind::ScriptError) {
        sink.PrintScriptError(message.ToCStringW(), widget.ToCStringW(), file.ToCStringW(), line);
    } else {
        sink.PrintScriptWarning(message.ToCStringW(), widget.ToCStringW(), file.ToCStringW());
    }
}

}  // namespace

// A macro, because va_start has to run inside the variadic function itself. It relies on the last
// named parameter being called format, and va_end follows the catch so that it runs after a
// failure too.
#define QZ_LOG_BODY(kind)               \
    va_list args;                       \
    va_start(args, format);             \
    try {                               \
        Emit(kind, format, args);       \
    } catch (...) {                     \
        /* Logging must never throw. */ \
    }                                   \
    va_end(args)

void ZebLogPrint(const char* format, ...) noexcept { QZ_LOG_BODY(LineKind::Print); }

void ZebLog(const char* format, ...) noexcept { QZ_LOG_BODY(LineKind::Timed); }

void ZebLogError(const char* format, ...) noexcept { QZ_LOG_BODY(LineKind::Error); }

void ZebLogInfo(const char* format, ...) noexcept { QZ_LOG_BODY(LineKind::Info); }

void ZebLogVerbose(const char* format, ...) noexcept { QZ_LOG_BODY(LineKind::Verbose); }

#undef QZ_LOG_BODY

void ZebLogScriptError(const char* fileName, int line, const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    try {
        EmitScript(LineKind::ScriptError, fileName, line, format, args);
    } catch (...) {
        // Logging must never throw.
    }
    va_end(args);
}

void ZebLogScriptWarning(const char* fileName, const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    try {
        // Warnings carry no line number; EmitScript reads this zero only for errors, so it never
        // shows.
        EmitScript(LineKind::ScriptWarning, fileName, 0, format, args);
    } catch (...) {
        // Logging must never throw.
    }
    va_end(args);
}

bool ZebLogMirrorsToStderr() noexcept { return MirrorToStderr(); }

QZString ZebScriptErrorLine(const QZString& widgetName, const QZString& message, const QZString& fileName,
                            int line) {
    const QZString detail = QZString::Format("%s (%s: Line %d)", message.c_str(), fileName.c_str(), line);
    return QZString::Format("[%s] %s", widgetName.c_str(), detail.c_str());
}

QZString ZebScriptWarningLine(const QZString& widgetName, const QZString& message, const QZString& fileName) {
    const QZString detail = QZString::Format("%s (%s)", message.c_str(), fileName.c_str());
    return QZString::Format("[%s] %s", widgetName.c_str(), detail.c_str());
}
