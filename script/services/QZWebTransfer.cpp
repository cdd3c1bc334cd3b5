#include "script/services/QZWebTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/QZBuffer.h"
#include "core/ZebReadFile.h"
#include "platform/ZebUniqueFd.h"
#include "platform/codepage/ZebCodePage.h"
#include "script/services/QZWebPostBody.h"
#include "script/services/ZebProxyForURL.h"
#include "script/services/ZebServiceLog.h"
#include "script/services/ZebWebCredentials.h"

namespace {

constexpr int kWindows1252 = 1252;
constexpr int kStatusOk = 200;
constexpr int kStatusUnauthorized = 401;
constexpr int kStatusProxyAuthRequired = 407;
// The receive time-out: fewer bytes than this per second, for the whole time-out, end the fetch.
constexpr long kLowSpeedBytesPerSecond = 1;
// How much libcurl reads from the connection at a time.
constexpr long kReceiveBufferBytes = 128 * 1024;

struct Cancelled {};

// Names a file of certificate authorities (PEM) that https fetches trust besides the system's: for
// tests against a server with a certificate of their own, and for sites with an authority of
// their own. Certificates are still checked.
constexpr const char* kExtraAuthoritiesVariable = "QUILLOMATICS_CA_FILE";

struct CurlDeleter {
    void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Outside text as engine text: UTF-8 as it is, anything else read as windows-1252.
QZString TextOf(std::string_view bytes) {
    if (ZebIsStrictUtf8(bytes)) return QZString(bytes);
    std::string utf8;
    if (!ZebCodePageToUtf8(kWindows1252, bytes, utf8)) return QZString();
    return QZString(std::string_view(utf8));
}

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos;
}

// Why a request header cannot be sent, or null when it can.
const char* HeaderRefusal(std::string_view name, std::string_view value) {
    if (name.empty() || HasLineBreakOrNul(name) || name.find_first_of(": \t") != name.npos ||
        HasLineBreakOrNul(value))
        return std::strerror(EINVAL);
    return nullptr;
}

// Headers whose values are credentials: a refused one is logged without its value.
bool IsSecretHeader(std::string_view name) {
    const std::string n(name);
    return ::strcasecmp(n.c_str(), "Authorization") == 0 ||
           ::strcasecmp(n.c_str(), "Proxy-Authorization") == 0 || ::strcasecmp(n.c_str(), "Cookie") == 0;
}

bool SameName(const QZString& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The state of one transfer that libcurl's callbacks fill.
struct Exchange {
    CURL* curl = nullptr;
    const QZWebFetchJob* job = nullptr;
    QZWebFetchJob::Pairs block;  // the headers of the response being read
    std::size_t headerBytes = 0;
    bool gotStatusLine = false;
    QZBuffer body;
    bool bodyTooLarge = false;
    bool headersTooLarge = false;
    std::string extraAuthorities;  // the file of kExtraAuthoritiesVariable, or ""
    bool extraAuthoritiesFailed = false;

    long CurrentStatus() const {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
};

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* x = static_cast<Exchange*>(user);
    const std::size_t total = size * count;
    x->headerBytes += total;
    if (x->headerBytes > QZWebTransfer::kMaxHeaderBytes) {
        x->headersTooLarge = true;
        return 0;
    }
    std::string_view line(data, total);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect, an interim answer or an authentication round): only
        // the last one counts.
        x->block.clear();
        x->body.Clear();
        x->gotStatusLine = true;
        return total;
    }
    const std::size_t colon = line.find(':');
    if (colon == line.npos) return total;
    try {
        x->block.emplace_back(TextOf(line.substr(0, colon)), TextOf(line.substr(colon + 1)));
    } catch (...) {
        return 0;
    }
    return total;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* x = static_cast<Exchange*>(user);
    const std::size_t total = size * count;
    if (x->CurrentStatus() != kStatusOk) return total;  // an error page: read and dropped
    if (total > QZWebTransfer::kMaxBodyBytes - static_cast<std::size_t>(x->body.GetLength())) {
        x->bodyTooLarge = true;
        return 0;
    }
    if (x->body.IsEmpty()) {
        // A body of announced length is read into one block of that size, with room for the NUL of
        // the result text that takes the block over.
        curl_off_t announced = -1;
        if (curl_easy_getinfo(x->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0 && static_cast<std::size_t>(announced) <= QZWebTransfer::kMaxBodyBytes)
            x->body.Reserve(static_cast<int>(announced) + 1);
    }
    try {
        x->body.Append(data, static_cast<int>(total));
    } catch (...) {
        return 0;
    }
    return total;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Exchange*>(user)->job->IsCancelled() ? 1 : 0;
}

// Adds the authorities of the extra file to those libcurl loaded into the TLS context of a new
// connection (OpenSSL's, see UsesOpenSsl); a file that cannot be read fails the connection.
CURLcode AddExtraAuthorities(CURL*, void* sslContext, void* user) {
    auto* x = static_cast<Exchange*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (store == nullptr || X509_STORE_load_file(store, x->extraAuthorities.c_str()) != 1) {
        ERR_clear_error();
        x->extraAuthoritiesFailed = true;
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

// Whether libcurl runs its TLS on OpenSSL, whose context AddExtraAuthorities expects.
bool UsesOpenSsl() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && info->ssl_version != nullptr &&
           std::string_view(info->ssl_version).starts_with("OpenSSL/");
}

// Makes https on the handle trust the authorities of kExtraAuthoritiesVariable too, when it names
// a file; false when it names one but this libcurl cannot add them.
bool TrustExtraAuthorities(CURL* curl, Exchange& x) {
    const char* file = std::getenv(kExtraAuthoritiesVariable);
    if (file == nullptr || *file == '\0') return true;
    x.extraAuthorities = file;
    if (!UsesOpenSsl()) return false;
    // Each connection gets a store of its own: one with the extra authorities is never cached for
    // other handles.
    curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    return curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &AddExtraAuthorities) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &x) == CURLE_OK;
}

void CheckCancel(const QZWebFetchJob& job) {
    if (job.IsCancelled()) throw Cancelled();
}

// The part of the URL libcurl sees that names the host, for prompts.
std::string HostOf(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    char* host = nullptr;
    if (!parsed ||
        curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return url;
    std::string out(host);
    curl_free(host);
    return out;
}

// realm="..." of the challenge header, or "".
std::string RealmOf(const QZWebFetchJob::Pairs& headers, const char* challenge) {
    for (const auto& [name, value] : headers) {
        if (!SameName(name, challenge)) continue;
        const std::string_view text = value.ToStringView();
        const std::size_t at = text.find("realm=\"");
        if (at == text.npos) continue;
        const std::size_t start = at + 7;
        const std::size_t end = text.find('"', start);
        return std::string(text.substr(start, end == text.npos ? text.npos : end - start));
    }
    return std::string();
}

// Asks the user for credentials and gives them to the handle; false when none were given, and
// for a fetch that asks no one (which logs the refusal).
bool AnswerChallenge(CURL* curl, QZWebFetchJob& job, const Exchange& x, long status, const std::string& url,
                     const std::string& proxy) {
    const bool byProxy = status == kStatusProxyAuthRequired;
    const std::string who = byProxy ? HostOf(proxy) : HostOf(url);
    if (!job.askForCredentials) {
        // The host alone: a URL may carry a user name and password of its own.
        ZebServiceLogError(
            "%s %s asks for a user name and a password; this fetch asks no one and ends with %ld",
            byProxy ? "The proxy" : "The server", who.c_str(), status);
        return false;
    }
    const std::string realm = RealmOf(x.block, byProxy ? "Proxy-Authenticate" : "WWW-Authenticate");
    std::string text =
        std::string(byProxy ? "The proxy " : "The server ") + who + " asks for a user name and a password";
    text += realm.empty() ? std::string(".") : " (\"" + realm + "\").";
    QZModalUI::CredentialsRequest request{QZString("Quillomatics"), TextOf(text), QZString()};
    std::optional<QZModalUI::Credentials> answer = ZebAskWebCredentials(request, job.cancelled);
    CheckCancel(job);
    if (!answer) return false;
    if (byProxy) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, answer->userName.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, answer->password.c_str());
    } else {
        curl_easy_setopt(curl, CURLOPT_USERNAME, answer->userName.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, answer->password.c_str());
    }
    return true;
}

// Writes the body to the output file (created or emptied); false when it cannot.
bool WriteOutputFile(const QZString& path, const QZBuffer& body) {
    if (path.ToStringView().find('\0') != std::string_view::npos) return false;
    const ZebUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd) return false;
    const auto* data = reinterpret_cast<const char*>(body.GetData());
    std::size_t done = 0;
    const auto size = static_cast<std::size_t>(body.GetLength());
    while (done < size) {
        const ssize_t n = ::write(fd.Get(), data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The address for a log line: without the user name and password it may carry.
std::string AddressForLog(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const std::size_t start = scheme + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    const std::size_t at = url.rfind('@', end - 1);
    if (at == std::string::npos || at < start || end == start) return url;
    return url.substr(0, start) + url.substr(at + 1);
}

// Failures after which no response of the final request was read: the request itself failed.
bool FailedBeforeTheResponse(CURLcode code) {
    return code == CURLE_TOO_MANY_REDIRECTS || code == CURLE_UNSUPPORTED_PROTOCOL ||
           code == CURLE_URL_MALFORMAT;
}

void Fetch(QZWebFetchJob& job) {
    job.status = 0;
    const std::string url = QZWebTransfer::CompleteURL(job.url);
    QZString proxyText;
    bool consulted = false;
    const bool viaProxy = ZebGetProxyForURL(QZString(std::string_view(url)), proxyText, &consulted);
    const std::string proxy = viaProxy ? proxyText.ToStdString() : std::string();

    job.result = QZString(job.post ? QZWebTransfer::kPostFailed : QZWebTransfer::kGetFailed);
    std::optional<QZWebPostBody::Body> body;
    if (job.post) {
        body = QZWebPostBody::Build(job.postData, job.postFiles);
        if (!body) {
            job.failure = "the POST body was refused";
            return;
        }
    }
    CheckCancel(job);

    InitCurlOnce();
    CurlHandle handle(curl_easy_init());
    if (!handle) throw std::runtime_error("no transfer handle");
    CURL* c = handle.get();
    Exchange x;
    x.curl = c;
    x.job = &job;
    // A time-out of 0 or less would mean "wait for ever"; it takes the default instead.
    const long timeout = job.timeoutSeconds > 0 ? job.timeoutSeconds : QZWebTransfer::kDefaultTimeoutSeconds;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, QZWebTransfer::kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_USERAGENT, QZWebTransfer::kUserAgent);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeout * 1000L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout * 1000L * QZWebTransfer::kTotalTimeFactor);
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
    curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(QZWebTransfer::kMaxBodyBytes));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &x);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    // Without a way to add them the fetch goes on with the system's authorities alone (still
    // checked), so a site that needs them fails as any site with an unknown authority does.
    if (!TrustExtraAuthorities(c, x))
        ZebServiceLogError("The certificate authorities of %s (%s) cannot be added with this TLS library",
                           x.extraAuthorities.c_str(), kExtraAuthoritiesVariable);
    // Discovery decides: its proxy, or none (so the proxy variables are not read a second time).
    // Without discovery libcurl reads the proxy variables itself.
    if (consulted) curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());

    // The headers: the caller's, in order, after the check; then what stands in for libcurl's
    // defaults that the caller did not set.
    HeaderList headers;
    auto add = [&](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown == nullptr) throw std::bad_alloc();
        if (!headers) headers.reset(grown);  // the list keeps its head once it has one
    };
    bool hasAccept = false, hasExpect = false, hasContentType = false;
    for (const auto& [name, value] : job.requestHeaders) {
        const std::string_view n = name.ToStringView();
        const std::string_view v = value.ToStringView();
        if (const char* why = HeaderRefusal(n, v)) {
            const std::string shown =
                std::string(n) + ":" + (IsSecretHeader(n) ? std::string("(hidden)") : std::string(v));
            ZebServiceLogInfo("Couldn't add header %s, err %s", shown.c_str(), why);
            continue;
        }
        hasAccept = hasAccept || SameName(name, "Accept");
        hasExpect = hasExpect || SameName(name, "Expect");
        hasContentType = hasContentType || SameName(name, "Content-Type");
        add(std::string(n) + ":" + std::string(v));
    }
    if (!hasAccept) add("Accept:");
    if (!hasExpect) add("Expect:");
    if (body) {
        if (!hasContentType) add("Content-Type: " + body->contentType);
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->bytes.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->bytes.data());
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    CheckCancel(job);

    for (;;) {
        x.block.clear();
        x.headerBytes = 0;
        x.gotStatusLine = false;
        x.body.Clear();
        const CURLcode code = curl_easy_perform(c);
        CheckCancel(job);
        long tunnelStatus = 0;
        curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &tunnelStatus);
        if (code != CURLE_OK && !x.gotStatusLine && tunnelStatus == kStatusProxyAuthRequired) {
            // The proxy wants credentials before it opens the tunnel of an https address: its
            // answer counts as the 407 of a plain request does.
            job.status = kStatusProxyAuthRequired;
            if (AnswerChallenge(c, job, x, kStatusProxyAuthRequired, url, proxy)) continue;
            return;
        }
        // The cap is on bodies kept: another answer that announces a body past it is still that
        // answer, its body dropped as every error page's is.
        const bool droppedErrorBody =
            code == CURLE_FILESIZE_EXCEEDED && x.gotStatusLine && x.CurrentStatus() != kStatusOk;
        if (code != CURLE_OK && !droppedErrorBody) {
            if (!FailedBeforeTheResponse(code) && x.gotStatusLine) {
                job.status = static_cast<int>(x.CurrentStatus());
                job.responseHeaders.insert(job.responseHeaders.end(), x.block.begin(), x.block.end());
            }
            job.result = QZString();
            job.failure = curl_easy_strerror(code);
            if (x.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED)
                ZebServiceLogError("The response of %s passed %zu bytes and was dropped",
                                   AddressForLog(url).c_str(), QZWebTransfer::kMaxBodyBytes);
            if (x.headersTooLarge)
                ZebServiceLogError("The response headers of %s passed %zu bytes", AddressForLog(url).c_str(),
                                   QZWebTransfer::kMaxHeaderBytes);
            if (x.extraAuthoritiesFailed)
                ZebServiceLogError("The certificate authorities of %s (%s) cannot be read",
                                   x.extraAuthorities.c_str(), kExtraAuthoritiesVariable);
            return;
        }
        const long status = x.CurrentStatus();
        job.status = static_cast<int>(status);
        job.responseHeaders.insert(job.responseHeaders.end(), x.block.begin(), x.block.end());
        if (status == kStatusOk) {
            if (x.body.IsEmpty()) return;  // the preset result stays
            if (job.outputFile.IsEmpty()) {
                job.result = ZebReadFile(std::move(x.body), kWindows1252);
            } else {
                CheckCancel(job);
                if (!WriteOutputFile(job.outputFile, x.body)) {
                    job.failure = std::string("the output file cannot be written: ") + std::strerror(errno);
                    job.result = QZString();
                    return;
                }
                job.result = QZString();
            }
            return;
        }
        if ((status == kStatusUnauthorized || status == kStatusProxyAuthRequired) &&
            AnswerChallenge(c, job, x, status, url, proxy))
            continue;  // sent again with the credentials
        return;
    }
}

}  // namespace

std::string QZWebTransfer::CompleteURL(const QZString& url) {
    std::string text = url.ToStdString();
    if (text.find("://") == std::string::npos) text = "http://" + text;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void QZWebTransfer::Run(QZWebFetchJob& job) noexcept {
    try {
        Fetch(job);
    } catch (const Cancelled&) {
        job.failure = "cancelled";
    } catch (const std::exception& e) {
        job.result = QZString();
        job.failure = e.what();
    } catch (...) {
        job.result = QZString();
        job.failure = "internal error";
    }
}
