#include "script/ZebJSTimer.h"

bool ZebJSTimerSpec::Get(ZebJSPropertyAccess& access, Native& timer, int id) {
    return ZebJSGetObjectCommonProperty(&timer, access, id);
}

bool ZebJSTimerSpec::Set(ZebJSPropertyAccess& access, Native& timer, int id) {
    return ZebJSSetCommonProperty(&timer, access, id);
}
