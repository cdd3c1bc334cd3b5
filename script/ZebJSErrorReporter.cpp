/*
 * Turns script failures into log lines. A pending exception is taken from the engine, built into a
 * report and passed to the common reporter, which warnings reach directly through their own
 * callback. The reporter puts a prefix before each line of the message, logs it, and logs a second
 * block with the source line and caret when the report has one. No exception is left pending
 * afterwards, so the caller can go on using the context.
 */
#include "script/ZebJSErrorReporter.h"

#include <js/ErrorReport.h>
#include <js/Exception.h>

#include <optional>
#include <string_view>

#include "core/ZebLog.h"
#include "script/ZebJSConversions.h"

namespace {

constexpr std::size_t kTabWidth = 8;

bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string SourceLineText(const JSErrorReport& report) {
    return ZebJSUtf16ToText(report.linebuf(), report.linebufLength()).ToStdString();
}

}  // namespace

std::string ZebJSErrorPrefix(const char* fileName, unsigned line, bool warning) {
    std::string prefix;
    if (fileName != nullptr && *fileName != '\0') {
        const std::string_view name(fileName);
        // The widget part is what comes before the first ':' (all of it without one); the base is
        // what follows the last '/'.
        std::optional<std::string_view> widget;
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos) {
            widget = name;
        } else if (colon > 0) {
            widget = name.substr(0, colon);
        }
        std::optional<std::string_view> base;
        const std::size_t slash = name.rfind('/');
        if (slash != std::string_view::npos) base = name.substr(slash + 1);
        const std::string where =
            base ? (line != 0 ? "[" + std::string(*base) + ":" + std::to_string(line) + "] "
                              : "[" + std::string(*base) + "] ")
                 : std::string();
        if (widget) {
            prefix = std::string(*widget) + (base ? " " + where : std::string(": "));
        } else {
            prefix = where;
        }
    }
    // Reports no longer carry a strict-mode flag, so the "strict " form never occurs.
    if (warning) prefix += "warning: ";
    return prefix;
}

std::string ZebJSCaretDots(const char16_t* sourceLine, std::size_t length, std::size_t offset) {
    std::size_t columns = 0;
    // An offset past the end is cut to the length, so the loop never reads beyond the source line.
    const std::size_t end = offset < length ? offset : length;
    for (std::size_t i = 0; i < end; ++i) {
        if (sourceLine[i] == u'\t') {
            // Moves to the next tab stop, even from a column already on one: 2 becomes 8, and 8
            // becomes 16.
            columns = (columns / kTabWidth + 1) * kTabWidth;
        } else if (!(i > 0 && IsLowSurrogate(sourceLine[i]))) {
            ++columns;
        }
    }
    return std::string(columns, '.');
}

void ZebJSErrorReporter(JSContext* /*cx*/, const char* message, JSErrorReport* report) noexcept {
    // Building the strings can throw, and an exception leaving a noexcept function would end the
    // process; the handler logs a fixed text instead.
    try {
        const std::string_view text(message != nullptr ? message : "");
        if (report == nullptr) {
            ZebLogError("%.*s", static_cast<int>(text.size()), text.data());
            return;
        }
        const char* fileName = report->filename;
        const bool hasFile = fileName != nullptr && *fileName != '\0';
        const std::string prefix = ZebJSErrorPrefix(fileName, report->lineno, report->isWarning());

        std::string buffer;
        std::size_t start = 0;
        // Each line keeps its newline and gets its own prefix: "a\nb" becomes prefix, "a\n",
        // prefix, "b". The part after the last newline, possibly empty, is handled below the loop.
        for (std::size_t newline = text.find('\n'); newline != std::string_view::npos;
             newline = text.find('\n', start)) {
            buffer += prefix;
            buffer.append(text.substr(start, newline + 1 - start));
            start = newline + 1;
        }
        const std::string_view lastLine = text.substr(start);
        buffer += prefix;
        buffer.append(lastLine);

        if (hasFile) {
            // The label and line go as separate arguments, so the text is passed without the
            // prefix.
            ZebLogScriptError(fileName, static_cast<int>(report->lineno), "%.*s",
                              static_cast<int>(lastLine.size()), lastLine.data());
        } else {
            ZebLogError("%s", buffer.c_str());
        }

        if (report->linebuf() != nullptr) {
            const std::string source = SourceLineText(*report);
            buffer += ":\n";
            buffer += prefix;
            buffer += source;
            // The dots must start on a line of their own, whether or not the source text brought
            // its newline.
            if (source.empty() || source.back() != '\n') buffer += '\n';
            buffer += prefix;
            buffer += ZebJSCaretDots(report->linebuf(), report->linebufLength(), report->tokenOffset());
            // The format adds the caret right after the dots, which puts it in the error's column.
            ZebLogError("%s^", buffer.c_str());
        }
    } catch (...) {
        ZebLogError("%s", "script error (the report could not be formatted)");
    }
}

void ZebJSWarningReporter(JSContext* cx, JSErrorReport* report) {
    ZebJSErrorReporter(cx, report != nullptr ? report->message().c_str() : "", report);
}

bool ZebJSReportPendingException(JSContext* cx) noexcept {
    if (!JS_IsExceptionPending(cx)) return false;
    JS::ExceptionStack stack(cx);
    if (!JS::StealPendingExceptionStack(cx, &stack)) {
        // A failed steal may leave an exception behind, which would disturb the next engine call.
        JS_ClearPendingException(cx);
        ZebLogError("%s", "script error (the exception could not be read)");
        return true;
    }
    JS::ErrorReportBuilder builder(cx);
    // WithSideEffects lets the engine run script code, such as a toString method, to describe the
    // thrown value. That code can throw in turn, hence the clearing on both paths below.
    if (!builder.init(cx, stack, JS::ErrorReportBuilder::WithSideEffects)) {
        JS_ClearPendingException(cx);
        ZebLogError("%s", "script error (no report could be built)");
        return true;
    }
    // The message and the report belong to the builder, so they are used while it is still in
    // scope.
    ZebJSErrorReporter(cx, builder.toStringResult().c_str(), builder.report());
    JS_ClearPendingException(cx);
    return true;
}
