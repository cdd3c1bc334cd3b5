/*
 * Backs the script class Window with a native window element. Property reads and writes arrive as
 * numeric ids: the ids special to windows are handled here, and the others fall through to the
 * property code shared by script objects. Construction checks the name, creates the script object,
 * hands the element to the widget runtime, and only then binds the two and applies preferences and
 * the saved position. The runtime owns the element, so the script side holds a plain pointer to
 * it.
 */
#include "script/ZebJSWindow.h"

#include <memory>

#include "core/ZebPreferences.h"
#include "core/ZebWidgetRuntime.h"
#include "script/ZebElementForwarders.h"
#include "script/ZebJSAnimationMethods.h"
#include "script/ZebJSConstruction.h"
#include "script/ZebJSConversions.h"
#include "script/ZebJSHost.h"
#include "script/ZebJSMethod.h"
#include "script/ZebRedrawPass.h"

namespace {

// Get and Set both pass this name, so a handler is read back from the same place it was stored.
constexpr const char* kFirstDisplay = "onFirstDisplay";

// Any non-zero number counts as true, so 2 and -1 both set the flag. When the conversion fails the
// flag is left as it was, and the caller must return false at once.
bool SetFlag(ZebJSPropertyAccess& access, bool& flag) {
    int value = 0;
    if (!access.ToInt(value)) return false;
    flag = value != 0;
    return true;
}

// Adapts the window move to the ZebObject signature that ZebJSMoveToMethod takes. The downcast is
// unchecked: it holds because MoveTo passes this function together with a ZebObjWindow.
void MoveWindow(ZebObject& window, double x, double y, int tenths) {
    ZebMoveWindowTo(static_cast<ZebObjWindow&>(window), x, y, tenths);
}

// The built-in window preferences the widget has: its level by name, its opacity and its lock.
void ApplyWindowPreferences(ZebObjWindow& window) {
    const ZebPreferenceSet& preferences = ZebWidgetRuntime::Instance().GetPreferences();
    // Each preference is looked up separately, and one the widget does not have leaves the
    // window's current setting alone.
    if (const ZebPreference* level = preferences.FindPreference(QZString(kZebPrefWindowLevel)))
        window.SetLevelByName(level->GetValue());
    if (const ZebPreference* opacity = preferences.FindPreference(QZString(kZebPrefWindowOpacity)))
        window.SetOpacity(opacity->GetValueAsInt());
    if (const ZebPreference* locked = preferences.FindPreference(QZString(kZebPrefLockWindowPosition)))
        window.SetLocked(locked->GetValueAsInt() != 0);
}

// Where the script that constructs the window began, for the name error.
void CallerOrigin(JSContext* cx, QZString& file, int& line) {
    // The origin recorded for the run wins. The engine is asked about the calling script only when
    // there is none, and if that fails too, file and line keep the values the caller gave them.
    if (ZebJSContext::From(cx)->GetRunOrigin(file, line)) return;
    JS::AutoFilename filename;
    unsigned lineNumber = 0;
    if (JS::DescribeScriptedCaller(cx, &filename, &lineNumber)) {
        file = QZString(filename.get() != nullptr ? filename.get() : "");
        line = static_cast<int>(lineNumber);
    }
}

}  // namespace

// The focus handlers use ids shared with other classes, so their event name is derived from the
// id, while onFirstDisplay has an id of its own and a fixed name.
bool ZebJSWindowSpec::Get(ZebJSPropertyAccess& access, Native& window, int id) {
    switch (id) {
        case kTitle:
            return access.ReturnText(window.GetTitle());
        case kShadow:
            return access.ReturnInt(window.GetShadow() ? 1 : 0);
        case kVisible:
            return access.ReturnInt(window.GetVisible() ? 1 : 0);
        case kLevel:
            return access.ReturnText(window.GetLevelName());
        case kOnFirstDisplay:
            return ZebJSGetHandlerProperty(window, access, kFirstDisplay);
        case kZebJSIdOnGainFocus:
        case kZebJSIdOnLoseFocus:
            return ZebJSGetHandlerProperty(window, access, ZebJSHandlerEventName(id));
        case kLocked:
            return access.NotHandled();  // the element keeps no readable lock: the value last assigned
        default:
            return ZebJSGetObjectCommonProperty(&window, access, id);
    }
}

// Each window property is converted into a local before the setter is called, so a value that
// cannot be converted returns false and leaves the window untouched.
bool ZebJSWindowSpec::Set(ZebJSPropertyAccess& access, Native& window, int id) {
    switch (id) {
        case kTitle: {
            QZString title;
            if (!access.ToText(title)) return false;
            window.SetTitle(title);
            return true;
        }
        case kShadow: {
            bool shadow = false;
            if (!SetFlag(access, shadow)) return false;
            window.SetShadow(shadow);
            return true;
        }
        case kVisible: {
            bool visible = false;
            if (!SetFlag(access, visible)) return false;
            window.SetVisible(visible);
            return true;
        }
        case kLevel: {
            QZString level;
            if (!access.ToText(level)) return false;
            window.SetLevelByName(level);
            return true;
        }
        case kLocked: {
            bool locked = false;
            if (!SetFlag(access, locked)) return false;
            window.SetLocked(locked);
            return true;
        }
        case kOnFirstDisplay:
            return ZebJSSetHandlerProperty(window, access, kFirstDisplay);
        case kZebJSIdOnGainFocus:
        case kZebJSIdOnLoseFocus:
            return ZebJSSetHandlerProperty(window, access, ZebJSHandlerEventName(id));
        default:
            // A failed write returns before the element can be marked, and a successful one marks
            // it only when the access reports a change.
            if (!ZebJSSetObjectCommonProperty(&window, access, id)) return false;
            if (access.IsChanged()) window.SetChanged();
            return true;
    }
}

bool ZebJSWindowSpec::Construct(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "Window constructor", [&]() -> bool {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        QZString name;
        // new Window() skips the conversion and goes to validation with an empty name.
        if (args.length() > 0 && !ZebJSValueToText(cx, args[0], name)) return false;
        ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
        QZString file;
        int line = 0;
        CallerOrigin(cx, file, line);
        // A bad name is logged and ends the script without an exception.
        if (!runtime.ValidateObjectName(name, file, line, false)) return false;

        // Nothing has been registered yet, so a failure here needs no undoing. The object is
        // rooted because the calls below may trigger a collection, which could otherwise free or
        // move it.
        JS::RootedObject object(cx, ZebJSNewInstance<ZebJSWindow>(cx, args));
        if (object == nullptr) return false;
        auto element = std::make_unique<ZebObjWindow>();
        // The plain pointer is taken before the move, which leaves element empty; from then on the
        // runtime owns the window.
        ZebObjWindow* window = element.get();
        runtime.RegisterWindow(name, std::move(element));
        if (!ZebJSWindow::Bind(cx, object, window)) {
            // The runtime already holds the window, so a failed bind must take it out again or an
            // element without a script object would remain.
            runtime.RemoveElement(window);
            return false;
        }
        // The name is read back from the element rather than taken from the argument, so the
        // script sees the name the window really has.
        if (!ZebJSSetNameProperty(cx, object, window->GetName())) return false;
        ApplyWindowPreferences(*window);
        window->RestorePosition();
        ZebJSForceRedraw();
        // The engine keeps the return value in the slot that held the callee, so it is written
        // after the last use of args that needs the callee.
        args.rval().setObject(*object);
        return true;
    });
}

bool ZebJSWindowSpec::RecalcShadow(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSWindow>(cx, argc, vp, "recalcShadow",
                                    [&](const JS::CallArgs& args, JS::HandleObject, Native&) {
                                        // Runs the whole redraw pass at once, in the middle of the
                                        // script, and does not use the window it was called on.
                                        ZebGetRedrawPass().Run();
                                        args.rval().setUndefined();
                                        return true;
                                    });
}

bool ZebJSWindowSpec::MoveTo(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSWindow>(cx, argc, vp, "moveTo",
                                    [&](const JS::CallArgs& args, JS::HandleObject self, Native& window) {
                                        return ZebJSMoveToMethod(cx, args, self, window, &MoveWindow);
                                    });
}
