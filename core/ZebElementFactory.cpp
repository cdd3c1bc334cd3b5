/*
 * Holds the installed factory pointer, backed by a static factory that makes nothing, so callers
 * test the returned view, window or animation for null and not the factory.
 */
#include "core/ZebElementFactory.h"

namespace {

class NeutralElementFactory final : public ZebElementFactory {
public:
    QZRef<ZebImageElementView> CreateImageView(ZebObject&) override { return nullptr; }
    QZRef<ZebTextElementView> CreateTextView(ZebObject&) override { return nullptr; }
    QZRef<ZebTextAreaElementView> CreateTextAreaView(ZebObject&) override { return nullptr; }
    // An empty unique pointer does not call its disposer, so null needs no special handling here.
    ZebElementWindowPtr CreateWidgetWindow(ZebObjWindow&) override { return nullptr; }
    QZRef<ZebElementAnimation> CreateFade(ZebObject&, int, int, int, int) override { return nullptr; }
    QZRef<ZebElementAnimation> CreateMove(ZebObject&, int, int, int, int, int, int) override {
        return nullptr;
    }
};

NeutralElementFactory g_neutralFactory;
ZebElementFactory* g_factory = nullptr;

}  // namespace

void ZebSetElementFactory(ZebElementFactory* factory) noexcept { g_factory = factory; }

ZebElementFactory& ZebGetElementFactory() noexcept { return g_factory ? *g_factory : g_neutralFactory; }
