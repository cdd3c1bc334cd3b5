#include "script/ZebJSMenuItem.h"

bool ZebJSMenuItemSpec::Get(ZebJSPropertyAccess& access, Native& /*item*/, int /*id*/) {
    return access.NotHandled();
}

bool ZebJSMenuItemSpec::Set(ZebJSPropertyAccess& access, Native& item, int id) {
    return ZebJSSetCommonProperty(&item, access, id);
}
