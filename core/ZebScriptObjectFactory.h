#pragma once
// ZebScriptObjectFactory: how the widget loader gives each element, preference and preference
// group it makes the script object that scripts know it by (a property of the global object, or of
// the preferences and preferenceGroups objects, named after it). The script host installs its
// factory with its context; until then the neutral factory makes nothing and answers 1, so the core
// loads a widget without a script engine.
// Ownership: timers and menu items belong to their script objects. Their Create functions take the
// element out of the pointer when they take it over; what they leave there stays the caller's.
// Thread: the user-interface thread, which owns every script object.
#include <memory>

#include "core/QZString.h"

class ZebObjContextMenuItem;
class ZebObjHotKey;
class ZebObjImage;
class ZebObjText;
class ZebObjTextArea;
class ZebObjTimer;
class ZebObjWindow;
class ZebPreference;
class ZebPreferenceGroup;

class ZebScriptObjectFactory {
public:
    virtual ~ZebScriptObjectFactory() = default;

    // 0 when the object was made and bound to the element under the name; 1 otherwise.
    virtual int CreateWindowObject(const QZString& name, ZebObjWindow* window) = 0;
    virtual int CreateImageObject(const QZString& name, ZebObjImage* image) = 0;
    virtual int CreateTextObject(const QZString& name, ZebObjText* text) = 0;
    virtual int CreateTextAreaObject(const QZString& name, ZebObjTextArea* textArea) = 0;
    virtual int CreateHotKeyObject(const QZString& name, ZebObjHotKey* hotKey) = 0;
    virtual int CreateMenuItemObject(const QZString& name, std::unique_ptr<ZebObjContextMenuItem>& item) = 0;
    virtual int CreateTimerObject(const QZString& name, std::unique_ptr<ZebObjTimer>& timer) = 0;
    virtual int CreatePreferenceObject(const QZString& name, ZebPreference* preference) = 0;
    virtual int CreatePreferenceGroupObject(const QZString& name, ZebPreferenceGroup* group) = 0;
};

// Installs the factory (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetScriptObjectFactory(ZebScriptObjectFactory* factory) noexcept;
// The installed factory, or the neutral one.
ZebScriptObjectFactory& ZebGetScriptObjectFactory() noexcept;
