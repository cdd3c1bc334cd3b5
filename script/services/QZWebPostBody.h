#pragma once
// The body of a POST: the form fields as written, URL-encoded as they stand, or together with
// files as a multipart form with the fixed boundary "Part-Boundary". Built on the thread that
// fetches; the files are read then. A body that cannot be built logs why ("POST data seems
// malformed", "POST file '%s' does not exist.") and is refused.
#include <optional>
#include <string>

#include "core/QZString.h"
#include "script/services/QZWebFetchJob.h"

class QZWebPostBody {
public:
    // The largest body sent (files included).
    static constexpr std::size_t kMaxBytes = 64u * 1024u * 1024u;

    struct Body {
        std::string contentType;  // the value of the Content-Type header
        std::string bytes;
    };

    // Nothing when there is neither POST data nor a POST file, or when the body is refused.
    static std::optional<Body> Build(const QZString& postData, const QZWebFetchJob::Pairs& postFiles);

    // The MIME type of a file by its extension (from its last "."), "application/octet-stream" when
    // it has none or the extension is unknown.
    static std::string GetContentType(const QZString& fileName);
};
