#pragma once
// How views and windows hand input to the widget runtime, which runs the element's action for an
// event (or the widget's global action of that name). Rendering sits below the runtime's event
// routing, so the runtime installs its implementation at start-up; until then the neutral default
// runs nothing. Handlers run synchronously inside TriggerEvent and may change the view tree.
// User-interface thread only.
#include "core/QZString.h"

class ZebObject;

class ZebElementEvents {
 public:
  virtual ~ZebElementEvents() = default;
  // Raises the event on the element (null: the widget itself); true when an action ran.
  virtual bool TriggerEvent(ZebObject* element, const QZString& event, bool allowGlobal) = 0;
  // Shows the widget's about box; false when the widget has none.
  virtual bool ShowAboutBox() = 0;
};

// The installed implementation, or the neutral one (nothing runs, no about box).
ZebElementEvents& ZebGetElementEvents();
// Installs an implementation (not owned; nullptr restores the neutral one); returns the previous.
ZebElementEvents* ZebSetElementEvents(ZebElementEvents* events);
