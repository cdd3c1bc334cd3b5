#pragma once
// The script class Event and its one object, system.event: the current input event as scripts
// see it, read-only. Every read goes to the process's current event record and drag record at that
// moment, so a handler reads the event that triggered it; nothing is copied into the object.
// screenX/screenY are screen coordinates, hOffset/vOffset the widget window's, x/y the receiving
// view's; modifiers names the keys held ("capslock+shift+control+option" order), key is the event's
// character, keyString its key's name, data the text of a message or command completion or, during
// a drag, ["filenames" | "urls" | "string", items...].
#include "script/ZebJSClass.h"

// The native bound to system.event: it stands for the process's current event and drag records.
class ZebJSEventRecord {
public:
    void SetJSObject(const ZebScriptHandle& handle) { m_handle = handle; }

    // The one record of the process (its binding changes with each context).
    static ZebJSEventRecord& Process();

private:
    ZebScriptHandle m_handle;
};

struct ZebJSEventSpec : ZebJSClassSpec {
    enum : int {
        kScreenX = 100,
        kScreenY = 101,
        kHOffset = 102,
        kVOffset = 103,
        kX = 104,
        kY = 105,
        kModifiers = 106,
        kKey = 107,
        kKeyString = 108,
        kType = 109,
        kData = 110,
        kClickCount = 112,
    };

    using Native = ZebJSEventRecord;
    static constexpr const char* kName = "Event";
    static constexpr ZebJSProperty kProperties[] = {
        ZebJSReadOnly("screenX", kScreenX),
        ZebJSReadOnly("screenY", kScreenY),
        ZebJSReadOnly("hOffset", kHOffset),
        ZebJSReadOnly("vOffset", kVOffset),
        ZebJSReadOnly("x", kX),
        ZebJSReadOnly("y", kY),
        ZebJSReadOnly("modifiers", kModifiers),
        ZebJSReadOnly("key", kKey),
        ZebJSReadOnly("keyString", kKeyString),
        ZebJSReadOnly("type", kType),
        ZebJSReadOnly("data", kData),
        ZebJSReadOnly("clickCount", kClickCount),
    };
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
    static constexpr const char* kAttributeLabel = "event";

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& record, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& record, int id);
};

using ZebJSEvent = ZebJSClass<ZebJSEventSpec>;

// Defines "event" (enumerable, read-only) on the system object, bound to the process's record.
ZEB_JS_RESULT ZebJSDefineEventObject(JSContext* cx, JS::HandleObject system);
