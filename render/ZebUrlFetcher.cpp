/*
 * Hands out the fetcher set last through ZebSetUrlFetcher; the libcurl one is built on the first
 * request without one.
 */
#include "render/ZebUrlFetcher.h"

#include "render/ZebCurlUrlFetcher.h"

namespace {
ZebUrlFetcher* g_fetcher = nullptr;
}  // namespace

ZebUrlFetcher& ZebGetUrlFetcher() {
    if (g_fetcher != nullptr) return *g_fetcher;
    static ZebCurlUrlFetcher curl;
    return curl;
}

ZebUrlFetcher* ZebSetUrlFetcher(ZebUrlFetcher* fetcher) {
    ZebUrlFetcher* previous = g_fetcher;
    g_fetcher = fetcher;
    return previous;
}
