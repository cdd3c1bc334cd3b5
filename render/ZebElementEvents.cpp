/*
 * Routes element events and the about command to an installed implementation, or to a built-in one
 * that forwards to the widget runtime. The setters swap plain pointers and return the old one, so
 * a caller can put it back; an installed object has to outlive its use here.
 */
#include "render/ZebElementEvents.h"

#include "core/ZebWidgetRuntime.h"

namespace {

ZebAboutBoxPresenter g_aboutBoxPresenter = nullptr;

class RuntimeElementEvents final : public ZebElementEvents {
public:
    bool TriggerEvent(ZebObject* element, const QZString& event, bool allowGlobal) override {
        return ZebWidgetRuntime::Instance().TriggerEvent(element, event, allowGlobal);
    }
    bool ShowAboutBox() override {
        // The runtime decides the result: with an about box but no presenter it is still true.
        if (ZebWidgetRuntime::Instance().GetFirstAboutBox() == nullptr) return false;
        if (g_aboutBoxPresenter != nullptr) g_aboutBoxPresenter();
        return true;
    }
};

ZebElementEvents* g_installed = nullptr;

}  // namespace

ZebElementEvents& ZebGetElementEvents() {
    static RuntimeElementEvents builtIn;
    return g_installed != nullptr ? *g_installed : builtIn;
}

ZebElementEvents* ZebSetElementEvents(ZebElementEvents* events) {
    ZebElementEvents* previous = g_installed;
    g_installed = events;
    return previous;
}

ZebAboutBoxPresenter ZebSetAboutBoxPresenter(ZebAboutBoxPresenter presenter) {
    ZebAboutBoxPresenter previous = g_aboutBoxPresenter;
    g_aboutBoxPresenter = presenter;
    return previous;
}
