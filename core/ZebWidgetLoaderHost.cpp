#include "core/ZebWidgetLoaderHost.h"

#include "core/ZebLog.h"

namespace {

// Outside the loader's codes: the open sequence then says the widget cannot be opened.
constexpr int kNoLoader = -1;

class NeutralWidgetLoaderHost final : public ZebWidgetLoaderHost {
public:
    int ReadWidget(const QZString& descriptionPath, const QZString&, const QZString&, ZebWidgetRuntime&,
                   const QZString&, QZString&, int, QZString& errorText) override {
        ZebLogError("No widget loader is installed to read \"%s\"", descriptionPath.c_str());
        errorText = QZString("no widget loader is installed");
        return kNoLoader;
    }
};

NeutralWidgetLoaderHost g_neutralHost;
ZebWidgetLoaderHost* g_host = nullptr;

}  // namespace

void ZebSetWidgetLoaderHost(ZebWidgetLoaderHost* host) noexcept { g_host = host; }

ZebWidgetLoaderHost& ZebGetWidgetLoaderHost() noexcept { return g_host ? *g_host : g_neutralHost; }
