/*
 * Collects the non-empty button texts in order and passes them to the installed host, or to a
 * stateless fallback while the host pointer is null; the host's answer goes back unchanged.
 */
#include "core/ZebMessageBox.h"

namespace {

class NeutralMessageBoxHost final : public ZebMessageBoxHost {
public:
    int ShowMessageBox(const QZString&, const QZString&, const std::vector<QZString>&) override { return 0; }
};

NeutralMessageBoxHost g_neutralHost;
ZebMessageBoxHost* g_host = nullptr;

}  // namespace

void ZebSetMessageBoxHost(ZebMessageBoxHost* host) noexcept { g_host = host; }

ZebMessageBoxHost& ZebGetMessageBoxHost() noexcept { return g_host ? *g_host : g_neutralHost; }

int ZebMessageBox(const QZString& title, const QZString& text, const QZString& button1,
                  const QZString& button2, const QZString& button3) {
    std::vector<QZString> buttons;
    for (const QZString* button : {&button1, &button2, &button3}) {
        // With texts only in button1 and button3, button3 becomes the second entry and answers 2.
        if (!button->IsEmpty()) buttons.push_back(*button);
    }
    return ZebGetMessageBoxHost().ShowMessageBox(title, text, buttons);
}
