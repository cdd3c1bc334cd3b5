/*
 * Runs one blocking transfer on a handle made for that call and streams the body into a file the
 * caller already created. FetchToFile sets the options and starts the transfer; libcurl then calls
 * WriteBody for each piece, and the Sink they share tells whether the answer is wanted and how
 * much was written. The result is the HTTP status, 200 for a completed FTP transfer, or 0 on a
 * failure, after which the file may hold part of a body.
 */
#include "render/ZebCurlUrlFetcher.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "platform/ZebUniqueFd.h"
#include "render/ZebImageDecoder.h"

namespace {

constexpr long kMaxRedirects = 10;

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Where the body goes: the file, for an FTP transfer or an HTTP answer of 200 only.
struct Sink {
    CURL* curl;
    int fd;
    std::int64_t written = 0;

    // Asked for each piece, not before the transfer, because the status is known only once the
    // headers have arrived.
    bool Wanted() const {
        const char* scheme = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme != nullptr &&
            ::strcasecmp(scheme, "ftp") == 0)
            return true;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return status == ZebUrlFetcher::kStatusOk;
    }
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t total = size * count;
    if (!sink->Wanted()) return total;  // an error page: read and dropped
    // Subtracting from the limit avoids an overflowing sum, as written never exceeds it. This also
    // catches a body whose length the server did not announce.
    if (static_cast<std::int64_t>(total) > kZebMaxImageFileBytes - sink->written)
        return 0;  // ends the transfer
    std::size_t done = 0;
    while (done < total) {
        const ssize_t n = ::write(sink->fd, data + done, total - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        done += static_cast<std::size_t>(n);
    }
    sink->written += static_cast<std::int64_t>(total);
    return total;
}

void InitOnce() {
    // Not thread-safe in libcurl itself, so it runs once, before any transfer.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

int ZebCurlUrlFetcher::FetchToFile(const QZString& url, const QZString& path, int timeoutSeconds) {
    InitOnce();
    // The caller made the file; it is only emptied and written here, never created or followed.
    const ZebUniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (fd.Get() < 0) return 0;
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return 0;
    CURL* c = curl.get();
    Sink sink{c, fd.Get()};
    // libcurl reads a time-out of 0 as no limit, so zero and negative values become one second.
    const long seconds = timeoutSeconds > 0 ? timeoutSeconds : 1;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, seconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kZebMaxImageFileBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    // A 404 still counts as a completed transfer here, so its status reaches the caller, with an
    // empty file.
    if (curl_easy_perform(c) != CURLE_OK) return 0;
    // FTP has reply codes of its own, such as 226 for a finished transfer, so success is mapped to
    // 200.
    const char* scheme = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme != nullptr &&
        ::strcasecmp(scheme, "ftp") == 0)
        return kStatusOk;
    long status = 0;
    if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
    return static_cast<int>(status);
}
