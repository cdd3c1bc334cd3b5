#pragma once
// How views and windows hand input to the widget runtime, which runs the element's action for an
// event (or the widget's global action of that name), and how they show the widget's about box.
// The built-in implementation raises events through the process's widget runtime and shows the
// about box through the presenter the application installs (the about box is the shell's window);
// tests install a recording one. Handlers run synchronously inside TriggerEvent and may change the
// view tree. User-interface thread only.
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

// The installed implementation, or the built-in one.
ZebElementEvents& ZebGetElementEvents();
// Installs an implementation (not owned; nullptr restores the built-in one); returns the previous.
ZebElementEvents* ZebSetElementEvents(ZebElementEvents* events);

// Shows the widget's about box; installed by the application. Until then a widget with an about
// box shows nothing for the about command.
using ZebAboutBoxPresenter = void (*)();
ZebAboutBoxPresenter ZebSetAboutBoxPresenter(ZebAboutBoxPresenter presenter);
