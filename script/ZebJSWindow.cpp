#include "script/ZebJSWindow.h"

bool ZebJSWindowSpec::Get(ZebJSPropertyAccess& access, Native& window, int id) {
    return ZebJSGetObjectCommonProperty(&window, access, id);
}

bool ZebJSWindowSpec::Set(ZebJSPropertyAccess& access, Native& window, int id) {
    if (!ZebJSSetObjectCommonProperty(&window, access, id)) return false;
    if (access.IsChanged()) window.SetChanged();
    return true;
}
