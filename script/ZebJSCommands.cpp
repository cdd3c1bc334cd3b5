/*
 * Turns script arguments into text, passes them to the shell runners and gives foreground output
 * back as the call's return value. A background command returns undefined to its caller; its
 * result arrives later through the completion handler, which fetches it by id and reports it by
 * way of a global variable and an event. The handler is installed together with the two functions.
 */
#include "script/ZebJSCommands.h"

#include <js/CallArgs.h>
#include <js/PropertyAndElement.h>

#include "core/ZebWidgetRuntime.h"
#include "render/ZebEvent.h"
#include "script/ZebJSConversions.h"
#include "script/services/ZebBgCommands.h"
#include "script/services/ZebRunCommand.h"

namespace {

constexpr const char* kCompleteEvent = "onRunCommandInBgComplete";

constexpr JSFunctionSpec kCommandFunctions[] = {
    JS_FN("runCommand", ZebJSRunCommand, 1, 0),
    JS_FN("runCommandInBg", ZebJSRunCommandInBg, 2, 0),
    JS_FS_END,
};

}  // namespace

bool ZebJSRunCommand(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "runCommand", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        // Set ahead of the checks, so a call without arguments runs nothing and returns undefined.
        args.rval().setUndefined();
        if (args.length() == 0) return true;
        QZString command;
        if (!ZebJSValueToText(cx, args[0], command)) return false;
        QZString output = ZebRunCommand(command, kZebForegroundCommandTimeLimit);
        const int length = output.GetLength();
        // The length test keeps empty output from reading index -1. Output of "a\n\n" comes back
        // as "a\n".
        if (length > 0 && output.GetAt(length - 1) == U'\n') output.Delete(length - 1, 1);
        return ZebJSStringValue(cx, output, args.rval());
    });
}

bool ZebJSRunCommandInBg(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "runCommandInBg", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        args.rval().setUndefined();
        // A call with one or three arguments starts nothing, raises no exception and returns
        // undefined.
        if (args.length() != 2) return true;
        QZString command, target;
        if (!ZebJSValueToText(cx, args[0], command) || !ZebJSValueToText(cx, args[1], target)) return false;
        // A worker that cannot start is logged by the runner; the script goes on.
        (void)ZebRunCommandInBg(command, target);
        return true;
    });
}

bool ZebJSDefineCommandFunctions(JSContext* cx, JS::HandleObject global) {
    if (ZebGetBgCommandDoneHandler() == nullptr) ZebSetBgCommandDoneHandler(&ZebJSBgCommandDone);
    return JS_DefineFunctions(cx, global, kCommandFunctions);
}

void ZebJSBgCommandDone(int id) {
    const ZebBgCommandInfo record = ZebTakeBgCommandInfo(id);
    // The event and the variable are set before the trigger, because the action's script may read
    // both.
    ZebEvent::Current() = ZebEvent(ZebEvent::kRunCommandInBgComplete, record.target);
    // A failure is logged by the setter; the action runs all the same.
    (void)ZebJSSetGlobalString(record.target.c_str(), record.output);
    ZebWidgetRuntime::Instance().TriggerEvent(nullptr, QZString(kCompleteEvent), true);
}
