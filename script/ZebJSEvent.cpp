/*
 * Answers property reads on the script's event object from the process's current event and drag
 * records. The object is bound to a static placeholder record that holds no event data; the getter
 * ignores it and looks up the current event again on each read. A script that keeps the object
 * therefore sees later events through it, not the one it was kept from. Simple values are returned
 * directly, while modifiers, key and data are put together by the helpers.
 */
#include "script/ZebJSEvent.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>

#include "core/ZebHotKey.h"
#include "core/ZebPathForms.h"
#include "render/ZebDragData.h"
#include "render/ZebEvent.h"
#include "script/ZebJSConversions.h"

namespace {

// The modifier bits and their names, in the order the names are joined.
struct ModifierName {
    int bit;
    const char* name;
};
// The table order decides the order in the joined text, whatever the values of the bits.
constexpr ModifierName kModifierNames[] = {
    {0x10, "capslock"},
    {0x8, "shift"},
    {0x4, "control"},
    {0x2, "option"},
};

// 0x18 gives "capslock+shift". Bits without a row are ignored, and no known bit gives an empty
// string.
QZString ModifierNames(int modifiers) {
    QZString names;
    for (const ModifierName& row : kModifierNames) {
        if ((modifiers & row.bit) == 0) continue;
        if (!names.IsEmpty()) names += QZString("+");
        names += QZString(row.name);
    }
    return names;
}

const char* DragKindName(int kind) {
    switch (kind) {
        case ZebDragData::kFiles:
            return "filenames";
        case ZebDragData::kUrls:
            return "urls";
        case ZebDragData::kString:
            return "string";
        default:
            return "";
    }
}

// The character as a one-unit string; a lone surrogate stays what it is.
bool ReturnCharacter(ZebJSPropertyAccess& access, char16_t character) {
    JSString* string = JS_NewUCStringCopyN(access.Context(), &character, 1);
    // The engine returns null when it cannot allocate the string; false passes the failure on to
    // the script.
    if (string == nullptr) return false;
    access.Value().setString(string);
    return true;
}

bool ReturnData(ZebJSPropertyAccess& access, const ZebEvent& event) {
    const int type = event.GetType();
    // These two types are tested first, so their text wins even while drag data is present.
    if (type == ZebEvent::kRunCommandInBgComplete || type == ZebEvent::kMessage)
        return access.ReturnText(event.GetData());
    const ZebDragData& drag = ZebDragData::Current();
    if (drag.GetKind() == ZebDragData::kNone) {
        // Outside a drag the property reads as undefined, not as an empty array.
        access.Value().setUndefined();
        return true;
    }
    std::vector<QZString> texts;
    // One extra place for the kind, which comes first: two dragged files give ["filenames", first,
    // second].
    texts.reserve(drag.GetItems().size() + 1);
    texts.emplace_back(DragKindName(drag.GetKind()));
    for (const QZString& item : drag.GetItems()) texts.push_back(ZebPlatformPathToScript(item));
    return ZebJSNewStringArray(access.Context(), texts, access.Value());
}

}  // namespace

ZebJSEventRecord& ZebJSEventRecord::Process() {
    // Created on the first call and kept until the process exits, so the address given to Bind
    // stays valid for each context that uses it.
    static ZebJSEventRecord record;
    return record;
}

bool ZebJSEventSpec::Get(ZebJSPropertyAccess& access, Native& /*record*/, int id) {
    const ZebEvent& event = ZebEvent::Current();
    switch (id) {
        case kScreenX:
            return access.ReturnInt(event.GetScreenPoint().x());
        case kScreenY:
            return access.ReturnInt(event.GetScreenPoint().y());
        case kHOffset:
            return access.ReturnInt(event.GetWindowPoint().x());
        case kVOffset:
            return access.ReturnInt(event.GetWindowPoint().y());
        case kX:
            return access.ReturnInt(event.GetViewPoint().x());
        case kY:
            return access.ReturnInt(event.GetViewPoint().y());
        case kModifiers:
            return access.ReturnText(ModifierNames(event.GetModifiers()));
        // One UTF-16 unit from the event, unlike keyString below, which is a name looked up from
        // the key code.
        case kKey:
            return ReturnCharacter(access, event.GetCharacter());
        case kKeyString:
            return access.ReturnText(ZebKeyDisplayName(static_cast<std::uint32_t>(event.GetKeyCode())));
        case kType:
            return access.ReturnText(event.GetTypeName());
        case kData:
            return ReturnData(access, event);
        case kClickCount:
            return access.ReturnInt(event.GetClickCount());
        default:
            return access.NotHandled();
    }
}

bool ZebJSEventSpec::Set(ZebJSPropertyAccess& access, Native& /*record*/, int /*id*/) {
    return access.NotHandled();  // every property is read-only
}

bool ZebJSDefineEventObject(JSContext* cx, JS::HandleObject system) {
    JS::RootedObject event(cx, ZebJSEvent::NewObject(cx));
    // Binding comes before the property is defined, so scripts cannot reach an unbound event
    // object through system; a failed step skips the rest.
    return event != nullptr && ZebJSEvent::Bind(cx, event, &ZebJSEventRecord::Process()) &&
           JS_DefineProperty(cx, system, "event", event, JSPROP_ENUMERATE | JSPROP_READONLY);
}
