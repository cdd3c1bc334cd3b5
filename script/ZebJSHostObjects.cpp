#include "script/ZebJSHostObjects.h"

#include "script/ZebJSCommands.h"
#include "script/ZebJSEvent.h"
#include "script/ZebJSHotKey.h"
#include "script/ZebJSImage.h"
#include "script/ZebJSMenuItem.h"
#include "script/ZebJSPreferences.h"
#include "script/ZebJSSystemObject.h"
#include "script/ZebJSText.h"
#include "script/ZebJSTextArea.h"
#include "script/ZebJSTimer.h"
#include "script/ZebJSURL.h"
#include "script/ZebJSWindow.h"

bool ZebJSDefineHostObjects(JSContext* cx, JS::HandleObject global) {
    // The system object (its battery, cpu, airport and wireless objects join before its event
    // object, its memory object after) comes first, then the element classes below; URL, screen,
    // the preference objects, iTunes and filesystem between Window and MenuItem; the animator and
    // animation classes after Timer, and the COM object with its classes last.
    // The shell-command functions stand first, where the table of global functions will hold them.
    return ZebJSDefineCommandFunctions(cx, global) && ZebJSEvent::Init(cx, global) &&
           ZebJSDefineSystemObject(cx, global) && ZebJSHotKey::Init(cx, global) &&
           ZebJSImage::Init(cx, global) && ZebJSText::Init(cx, global) && ZebJSTextArea::Init(cx, global) &&
           ZebJSWindow::Init(cx, global) && ZebJSInitURLClass(cx, global) &&
           ZebJSDefinePreferenceObjects(cx, global) && ZebJSMenuItem::Init(cx, global) &&
           ZebJSTimer::Init(cx, global);
}
