#pragma once
// Stands in for the platform's internet layer beneath web requests: one libcurl transfer per fetch
// of a QZWebFetchJob, on the calling thread, with nothing kept between fetches (no connection, no
// cookie store, no cache). What it promises:
// - http and https only, also through redirects (followed, at most kMaxRedirects); HTTP/1.1, so
//   header names arrive as the server wrote them; certificates and host names checked, against the
//   system's authorities and those of the file QUILLOMATICS_CA_FILE names (a test and site seam);
// - the time-out bounds connecting, and receiving: a fetch that gets less than a byte a second for
//   that long gives up, and none runs longer than kTotalTimeFactor times the time-out (a time-out
//   of 0 or less is the default one);
// - the proxy of ZebGetProxyForURL for each URL; a server's (401) or proxy's (407) request for
//   credentials is put to the user, and the request sent again with what they gave;
// - request headers are sent as "name:value", after refusing those with line breaks or NUL bytes
//   (and names with a colon or a blank); no header is added but the agent, the POST's content type
//   and those the server needs (no Accept, no Expect);
// - the result follows the request's rules: the body of a 200 answer, decoded with windows-1252 as
//   the preferred code page, or written to the output file (result ""); "Could not load URL" (with
//   " with POST" for a POST) for other statuses, an empty body and a refused POST body; "" when the
//   transfer, the body (past kMaxBodyBytes) or the output file failed;
// - a cancelled job stops at its next check (the transfer is interrupted), writes no file and
//   leaves its outputs to be dropped.
// Thread: whichever fetches; log lines from workers reach the log through the user-interface thread.
#include <cstddef>
#include <string>

#include "core/QZString.h"
#include "script/services/QZWebFetchJob.h"

class QZWebTransfer {
public:
    // The agent the engine has always announced itself with.
    static constexpr const char* kUserAgent = "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US)";
    static constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;
    // The response headers of one fetch, all lines together.
    static constexpr std::size_t kMaxHeaderBytes = 1024u * 1024u;
    static constexpr long kMaxRedirects = 10;
    static constexpr int kTotalTimeFactor = 5;
    static constexpr int kDefaultTimeoutSeconds = 60;

    static constexpr const char* kGetFailed = "Could not load URL";
    static constexpr const char* kPostFailed = "Could not load URL with POST";

    // Runs the job's fetch on the calling thread and fills its outputs (nothing when it is
    // cancelled). Never throws.
    static void Run(QZWebFetchJob& job) noexcept;

    // The URL as sent: "http://" in front when it has no "://", and bytes libcurl would refuse or
    // servers misread (controls, blanks, bytes from 0x7F) percent-encoded.
    static std::string CompleteURL(const QZString& url);
};
