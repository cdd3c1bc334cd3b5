#pragma once
// Stands in for the platform's internet layer where an image view fetches a web or FTP address:
// one synchronous libcurl transfer per call. What it promises: http, https and ftp only (redirects
// followed to http and https only, at most 10); certificates checked; the whole transfer bounded by
// the time-out; only the body of a 200 answer reaches the file, and a body above
// kZebMaxImageFileBytes ends the transfer with status 0; no signal handlers are touched.
#include "render/ZebUrlFetcher.h"

class ZebCurlUrlFetcher final : public ZebUrlFetcher {
public:
    // The agent the engine has always announced itself with.
    static constexpr const char* kUserAgent = "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US)";

    int FetchToFile(const QZString& url, const QZString& path, int timeoutSeconds) override;
};
