#pragma once
// The script objects of the elements the widget loader makes. Each defines a property of the
// global object named after the element (UTF-8) holding a new object of the element's class,
// binds the two and returns 0; 1 when there is no context or the object or property could not be
// made (the reason is logged). Text, TextArea, MenuItem and Timer names are writable and not
// enumerable; Window, Image and HotKey names are enumerable and read-only.
// Menu items and timers belong to their script objects, which take them over here.
// Thread: the user-interface thread.
#include <memory>

class ZebObjContextMenuItem;
class ZebObjHotKey;
class ZebObjImage;
class ZebObjText;
class ZebObjTextArea;
class ZebObjTimer;
class ZebObjWindow;

int ZebJSCreateTextObject(const char* name, ZebObjText* element);
int ZebJSCreateTextAreaObject(const char* name, ZebObjTextArea* element);
// Also defines the Window functions on the object itself.
int ZebJSCreateWindowObject(const char* name, ZebObjWindow* element);
int ZebJSCreateImageObject(const char* name, ZebObjImage* element);
// Stores the element's modifier and key in the object's "modifier" and "key" before binding.
int ZebJSCreateHotKeyObject(const char* name, ZebObjHotKey* element);
// An empty name becomes the runtime's next context-menu-item name, for the global name only.
int ZebJSCreateMenuItemObject(const char* name, std::unique_ptr<ZebObjContextMenuItem> element);
int ZebJSCreateTimerObject(const char* name, std::unique_ptr<ZebObjTimer> element);
