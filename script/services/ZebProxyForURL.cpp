/*
 * Asks libproxy for the proxies of a URL and rewrites the first usable entry with a scheme libcurl
 * knows. The factory is created on the first call and reused by later ones.
 */
#include "script/services/ZebProxyForURL.h"

#include <proxy.h>
#include <strings.h>

#include <mutex>
#include <string>
#include <string_view>

namespace {

struct Discovery {
    std::mutex mutex;
    pxProxyFactory* factory = nullptr;  // kept for the process's life
    // Set before the factory is created, so a failed creation is not tried again and later calls
    // return false at once.
    bool tried = false;
};

Discovery& TheDiscovery() {
    static Discovery* discovery = new Discovery;
    return *discovery;
}

// The proxy in the form libcurl reads, or "" for an entry it cannot use.
std::string ForCurl(std::string_view entry) {
    struct Scheme {
        const char* from;
        const char* to;
    } schemes[] = {
        {"http://", "http://"},       {"https://", "https://"},     {"socks://", "socks5://"},
        {"socks4://", "socks4://"},   {"socks4a://", "socks4a://"}, {"socks5://", "socks5://"},
        {"socks5h://", "socks5h://"},
    };
    for (const Scheme& s : schemes) {
        const std::size_t n = std::char_traits<char>::length(s.from);
        if (entry.size() > n && ::strncasecmp(entry.data(), s.from, n) == 0)
            return std::string(s.to) + std::string(entry.substr(n));
    }
    return std::string();
}

}  // namespace

bool ZebGetProxyForURL(const QZString& url, QZString& proxy, bool* consulted) {
    Discovery& d = TheDiscovery();
    std::string found;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (!d.tried) {
            d.tried = true;
            d.factory = px_proxy_factory_new();
        }
        if (consulted != nullptr) *consulted = d.factory != nullptr;
        if (d.factory == nullptr) return false;
        char** proxies = px_proxy_factory_get_proxies(d.factory, url.c_str());
        for (char** p = proxies; p != nullptr && *p != nullptr && found.empty(); ++p) {
            if (::strncasecmp(*p, "direct://", 9) == 0) break;
            found = ForCurl(*p);
        }
        if (proxies != nullptr) px_proxy_factory_free_proxies(proxies);
    }
    if (found.empty()) return false;
    // The caller's string is written only on success.
    proxy = QZString(std::string_view(found));
    return true;
}
