#pragma once
// Stands in for the engine's own COM object, through which a widget's tellWidget() reaches the
// manager: the manager's D-Bus service on the session bus (started by the bus when it offers to).
// One process tries to reach it once; after a failure it does not try again, and the object found is
// released when the application ends.
// Thread: the user-interface thread (replies arrive through its event loop).
#include "core/QZString.h"

inline constexpr const char* kZebEngineService = "com.tessivar.Quillomatics";
inline constexpr const char* kZebEnginePath = "/com/tessivar/Quillomatics/Application";
inline constexpr const char* kZebEngineInterface = "com.tessivar.Quillomatics.Application1";

class ZebEngineObject {
public:
    // Sends TellWidget(widget, message) without waiting for the reply; an error reply is logged as
    // "Unable to communicate to Widget.".
    void TellWidget(const QZString& widget, const QZString& message);
};

// The engine's object, or null when the manager's service could not be reached (then or before).
ZebEngineObject* ZebGetEngineObject();
// Drops the object; called when the application ends.
void ZebReleaseEngineObject();

// Hands the message to the widget named by its name or path through the manager; without the
// manager's object logs the error line "Unable to communicate to Widget.".
void ZebTellWidget(const QZString& widget, const QZString& message);
