#include "script/ZebJSText.h"

bool ZebJSTextSpec::Get(ZebJSPropertyAccess& access, Native& text, int id) {
    return ZebJSGetObjectCommonProperty(&text, access, id);
}

bool ZebJSTextSpec::Set(ZebJSPropertyAccess& access, Native& text, int id) {
    return ZebJSSetCommonProperty(&text, access, id);
}
