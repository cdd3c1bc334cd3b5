#include "script/ZebJSHotKey.h"

bool ZebJSHotKeySpec::Get(ZebJSPropertyAccess& access, Native& /*hotKey*/, int /*id*/) {
    return access.NotHandled();
}

bool ZebJSHotKeySpec::Set(ZebJSPropertyAccess& access, Native& hotKey, int id) {
    if (!ZebJSSetCommonProperty(&hotKey, access, id)) return false;
    if (access.IsHandled()) return true;
    if (id != kModifier && id != kKey) return true;
    QZString text;
    if (!access.ToText(text)) return false;
    if (id == kModifier) {
        hotKey.SetModifier(text);
    } else {
        hotKey.SetKey(text);
    }
    return true;
}
