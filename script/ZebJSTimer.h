#pragma once
// The script class Timer: a timer element (ZebObjTimer), owned by its script object. Its own
// properties (interval, ticking, onTimerFired), reset() and constructor join this spec; of the
// common ones it declares only name.
#include "core/ZebObjTimer.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"

struct ZebJSTimerSpec : ZebJSClassSpec {
    using Native = ZebObjTimer;
    static constexpr const char* kName = "Timer";
    static constexpr ZebJSProperty kProperties[] = {ZebJSCommon("name")};
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kScript;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
    static constexpr const char* kAttributeLabel = "Timer";

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& timer, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& timer, int id);
};

using ZebJSTimer = ZebJSClass<ZebJSTimerSpec>;
