#include "script/ZebJSImage.h"

bool ZebJSImageSpec::Get(ZebJSPropertyAccess& access, Native& image, int id) {
    return ZebJSGetObjectCommonProperty(&image, access, id);
}

bool ZebJSImageSpec::Set(ZebJSPropertyAccess& access, Native& image, int id) {
    return ZebJSSetCommonProperty(&image, access, id);
}
