/*
 * Forwards the core's requests for script objects to the functions that make them, turning each
 * name into a C string and passing their result code back, where 1 means failure. Windows, images,
 * texts, text areas, hot keys, preferences and groups travel as plain pointers, so ownership does
 * not change here. Menu items and timers arrive in a unique_ptr by reference, so that the caller
 * can keep them when nothing takes them over.
 */
#include "script/ZebJSScriptObjectFactory.h"

#include <utility>

#include "core/ZebObjContextMenuItem.h"
#include "core/ZebObjTimer.h"
#include "script/ZebJSCreateObjects.h"
#include "script/ZebJSHost.h"
#include "script/ZebJSPreferences.h"

int ZebJSScriptObjectFactory::CreateWindowObject(const QZString& name, ZebObjWindow* window) {
    return ZebJSCreateWindowObject(name.c_str(), window);
}

int ZebJSScriptObjectFactory::CreateImageObject(const QZString& name, ZebObjImage* image) {
    return ZebJSCreateImageObject(name.c_str(), image);
}

int ZebJSScriptObjectFactory::CreateTextObject(const QZString& name, ZebObjText* text) {
    return ZebJSCreateTextObject(name.c_str(), text);
}

int ZebJSScriptObjectFactory::CreateTextAreaObject(const QZString& name, ZebObjTextArea* textArea) {
    return ZebJSCreateTextAreaObject(name.c_str(), textArea);
}

int ZebJSScriptObjectFactory::CreateHotKeyObject(const QZString& name, ZebObjHotKey* hotKey) {
    return ZebJSCreateHotKeyObject(name.c_str(), hotKey);
}

int ZebJSScriptObjectFactory::CreateMenuItemObject(const QZString& name,
                                                   std::unique_ptr<ZebObjContextMenuItem>& item) {
    // The context takes the item over even when its object cannot be made; without one it stays.
    if (ZebJSGetContext() == nullptr || !item) return 1;
    return ZebJSCreateMenuItemObject(name.c_str(), std::move(item));
}

int ZebJSScriptObjectFactory::CreateTimerObject(const QZString& name, std::unique_ptr<ZebObjTimer>& timer) {
    // Tested before the move, so after a 1 from this line the caller's pointer still holds its
    // timer; past it, the timer is handed on.
    if (ZebJSGetContext() == nullptr || !timer) return 1;
    return ZebJSCreateTimerObject(name.c_str(), std::move(timer));
}

int ZebJSScriptObjectFactory::CreatePreferenceObject(const QZString& name, ZebPreference* preference) {
    return ZebJSCreatePreferenceObject(name.c_str(), preference);
}

int ZebJSScriptObjectFactory::CreatePreferenceGroupObject(const QZString& name, ZebPreferenceGroup* group) {
    return ZebJSCreatePreferenceGroupObject(name.c_str(), group);
}
