#pragma once
// ZebUrlFetcher: how an image view fetches a picture given by a web or FTP address. The fetch runs
// on the calling thread (the user-interface thread, which it blocks up to the time-out) and writes the
// body into a file the caller made. The web-request layer installs its own fetcher at start-up; until
// it does, ZebCurlUrlFetcher (libcurl) serves.
#include "core/QZString.h"

class ZebUrlFetcher {
public:
    // The status of a fetch whose body is in the file.
    static constexpr int kStatusOk = 200;

    virtual ~ZebUrlFetcher() = default;
    // Fetches url into the existing file at path (emptied first), giving up after timeoutSeconds.
    // Returns the status of the response: 200 when the body was written (a completed FTP transfer
    // counts as 200), the server's status otherwise, 0 when no answer came.
    virtual int FetchToFile(const QZString& url, const QZString& path, int timeoutSeconds) = 0;
};

// The installed fetcher, or the libcurl one.
ZebUrlFetcher& ZebGetUrlFetcher();
// Installs a fetcher (not owned; null puts the libcurl one back); returns the one installed before
// (null for the libcurl one).
ZebUrlFetcher* ZebSetUrlFetcher(ZebUrlFetcher* fetcher);
