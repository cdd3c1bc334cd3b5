#include "render/ZebElementEvents.h"

namespace {

class NeutralElementEvents final : public ZebElementEvents {
 public:
  bool TriggerEvent(ZebObject*, const QZString&, bool) override { return false; }
  bool ShowAboutBox() override { return false; }
};

ZebElementEvents* g_installed = nullptr;

}  // namespace

ZebElementEvents& ZebGetElementEvents() {
  static NeutralElementEvents neutral;
  return g_installed != nullptr ? *g_installed : neutral;
}

ZebElementEvents* ZebSetElementEvents(ZebElementEvents* events) {
  ZebElementEvents* previous = g_installed;
  g_installed = events;
  return previous;
}
