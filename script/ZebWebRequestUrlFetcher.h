#pragma once
// How image views fetch pictures given by web addresses once the script layer is up: http and
// https through the engine's web requests (proxies and the same limits as every other fetch), FTP
// through the rendering layer's own libcurl fetcher, which the web requests do not speak. Pictures
// are fetched while a widget loads or draws, where a prompt for a user name and password would
// open in the middle of it: a server or proxy that asks for them refuses the picture (its 401 or
// 407, and a log line) and no one is asked.
#include "render/ZebCurlUrlFetcher.h"
#include "render/ZebUrlFetcher.h"

class ZebWebRequestUrlFetcher final : public ZebUrlFetcher {
public:
    int FetchToFile(const QZString& url, const QZString& path, int timeoutSeconds) override;

private:
    ZebCurlUrlFetcher m_ftp;
};

// Installs the one fetcher of the process (once; later calls do nothing). User-interface thread.
void ZebInstallWebRequestUrlFetcher();
