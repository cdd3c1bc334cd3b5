#include "script/ZebJSTextArea.h"

bool ZebJSTextAreaSpec::Get(ZebJSPropertyAccess& access, Native& textArea, int id) {
    return ZebJSGetObjectCommonProperty(&textArea, access, id);
}

bool ZebJSTextAreaSpec::Set(ZebJSPropertyAccess& access, Native& textArea, int id) {
    return ZebJSSetCommonProperty(&textArea, access, id);
}
