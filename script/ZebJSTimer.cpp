/*
 * Creates timer elements for scripts and carries property reads, writes and reset() to them.
 * Construct makes the script object and the native timer, binds the two and then hands the timer
 * to the context; Get, Set and Reset work on the timer so bound. Ids other than the three of the
 * timer itself go on to the common property functions.
 */
#include "script/ZebJSTimer.h"

#include <memory>

#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSConstruction.h"

namespace {

// Get and Set pass the same name, so both work on one handler.
constexpr const char* kTimerFired = "onTimerFired";

}  // namespace

bool ZebJSTimerSpec::Get(ZebJSPropertyAccess& access, Native& timer, int id) {
    switch (id) {
        case kInterval:
            return access.ReturnNumber(timer.GetInterval());
        case kTicking:
            return access.ReturnInt(timer.GetTicking() ? 1 : 0);
        case kOnTimerFired:
            return ZebJSGetHandlerProperty(timer, access, kTimerFired);
        default:
            return ZebJSGetObjectCommonProperty(&timer, access, id);
    }
}

bool ZebJSTimerSpec::Set(ZebJSPropertyAccess& access, Native& timer, int id) {
    switch (id) {
        case kInterval:
            timer.SetInterval(access.ToNumber());
            return true;
        // Any non-zero integer starts the timer, but reads give only 1 or 0: after ticking = 5 a
        // script never reads 5.
        case kTicking: {
            int ticking = 0;
            if (!access.ToInt(ticking)) return false;
            timer.SetTicking(ticking != 0);
            return true;
        }
        case kOnTimerFired:
            return ZebJSSetHandlerProperty(timer, access, kTimerFired);
        default:
            return ZebJSSetCommonProperty(&timer, access, id);
    }
}

bool ZebJSTimerSpec::Construct(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "Timer constructor", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        JS::RootedObject object(cx, ZebJSNewInstance<ZebJSTimer>(cx, args));
        if (object == nullptr) return false;
        auto timer = std::make_unique<ZebObjTimer>();
        timer->SetName(ZebWidgetRuntime::NextTimerName());
        ZebObjTimer* raw = timer.get();
        // The local pointer owns the timer until the adoption below, so a failed Bind deletes it
        // on return.
        if (!ZebJSTimer::Bind(cx, object, raw)) return false;
        ZebJSContext::From(cx)->AdoptElement(std::move(timer));
        if (!ZebJSSetNameProperty(cx, object, raw->GetName())) return false;
        args.rval().setObject(*object);
        return true;
    });
}

bool ZebJSTimerSpec::Reset(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "reset", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        // Called on an object without a native timer, this does nothing and returns undefined; no
        // error is raised.
        if (ZebObjTimer* timer = ZebJSTimer::NativeOf(args.thisv())) timer->Reset();
        args.rval().setUndefined();
        return true;
    });
}
