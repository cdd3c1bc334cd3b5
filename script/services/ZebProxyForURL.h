#pragma once
// Stands in for the platform's proxy discovery for web requests: libproxy asked for the URL, so
// the proxy environment variables (with their no-proxy list), the desktop's proxy settings and
// automatic configuration (WPAD, PAC scripts where libproxy has a PAC runner) all apply. The first
// proxy libproxy names that libcurl can use is the answer; "direct://" means none. Any thread: the
// calls into libproxy take turns under one lock.
#include "core/QZString.h"

// True, with the proxy ("http://host:port", "socks5://host:port", credentials included when
// configured), when a proxy applies to the URL; false when the request goes direct.
// *consulted tells whether discovery answered at all (false: no libproxy factory).
bool ZebGetProxyForURL(const QZString& url, QZString& proxy, bool* consulted = nullptr);
