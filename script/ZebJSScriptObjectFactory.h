#pragma once
// ZebJSScriptObjectFactory: the script host's side of the core's script-object factory. Each call
// makes the element's, preference's or group's script object in the process's context through the
// ZebJSCreate*Object functions; with no context it makes nothing and leaves every element with its
// caller. ZebJSCreateContext installs it, ZebJSDestroyContext takes it away.
// Thread: the user-interface thread.
#include "core/ZebScriptObjectFactory.h"

class ZebJSScriptObjectFactory final : public ZebScriptObjectFactory {
public:
    int CreateWindowObject(const QZString& name, ZebObjWindow* window) override;
    int CreateImageObject(const QZString& name, ZebObjImage* image) override;
    int CreateTextObject(const QZString& name, ZebObjText* text) override;
    int CreateTextAreaObject(const QZString& name, ZebObjTextArea* textArea) override;
    int CreateHotKeyObject(const QZString& name, ZebObjHotKey* hotKey) override;
    int CreateMenuItemObject(const QZString& name, std::unique_ptr<ZebObjContextMenuItem>& item) override;
    int CreateTimerObject(const QZString& name, std::unique_ptr<ZebObjTimer>& timer) override;
    int CreatePreferenceObject(const QZString& name, ZebPreference* preference) override;
    int CreatePreferenceGroupObject(const QZString& name, ZebPreferenceGroup* group) override;
};
