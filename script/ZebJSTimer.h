#pragma once
// The script class Timer: a timer element (ZebObjTimer), owned by its script object, so a timer no
// script refers to any more stops at the next collection. interval is in seconds (changing it
// restarts a ticking timer), ticking starts and stops it, onTimerFired is its action; reset()
// restarts the period of a ticking timer. new Timer() makes a timer named "Timer001", ... that the
// widget runtime does not list.
#include "core/ZebObjTimer.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSTimerSpec : ZebJSClassSpec {
    enum : int { kInterval = 100, kTicking = 101, kOnTimerFired = 102 };

    using Native = ZebObjTimer;
    static constexpr const char* kName = "Timer";
    static constexpr ZebJSProperty kProperties[] = {
        ZebJSCommon("name"),
        {"interval", kInterval},
        {"ticking", kTicking},
        {"onTimerFired", kOnTimerFired},
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kScript;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
    static constexpr const char* kAttributeLabel = "Timer";

    static bool Construct(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSNative kConstructor = &Construct;
    static bool Reset(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSFunctionSpec kFunctions[] = {JS_FN("reset", &Reset, 0, 0), JS_FS_END};

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& timer, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& timer, int id);
};

using ZebJSTimer = ZebJSClass<ZebJSTimerSpec>;
