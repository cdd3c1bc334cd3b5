/*
 * Routes each description read through one replaceable global pointer. With no host installed, the
 * lookup falls back to a static host that builds a fresh loader for every call, so no loader state
 * carries over from one read to the next.
 */
#include "core/ZebWidgetLoaderHost.h"

#include "core/ZebWidgetLoader.h"

namespace {

// The engine's own loader, which the open sequence uses unless another host is installed.
class EngineWidgetLoaderHost final : public ZebWidgetLoaderHost {
public:
    int ReadWidget(const QZString& descriptionPath, const QZString& widgetPath, const QZString& text,
                   ZebWidgetRuntime& runtime, const QZString& engineVersion, QZString& requiredVersion,
                   int encoding, QZString& errorText) override {
        ZebWidgetLoader loader(descriptionPath, widgetPath);
        const int code = loader.ReadWidget(text, runtime, engineVersion, requiredVersion, encoding);
        // The error text is taken before the loader goes out of scope, whatever the result code.
        errorText = loader.GetErrorText();
        return code;
    }
};

EngineWidgetLoaderHost g_engineHost;
ZebWidgetLoaderHost* g_host = nullptr;

}  // namespace

void ZebSetWidgetLoaderHost(ZebWidgetLoaderHost* host) noexcept { g_host = host; }

ZebWidgetLoaderHost& ZebGetWidgetLoaderHost() noexcept { return g_host ? *g_host : g_engineHost; }
