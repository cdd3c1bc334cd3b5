/*
 * Holds the garbage-collection stress switch and the reporting steps that the header's barrier
 * templates call when they catch an exception.
 */
#include "script/ZebJSNative.h"

#include <js/GCAPI.h>

#include <cstdlib>
#include <cstring>

#include "core/ZebLog.h"

namespace zeb_js_detail {

bool g_gcStress = false;

}  // namespace zeb_js_detail

void ZebJSReadGCStressSwitch() noexcept {
    const char* value = std::getenv("QUILLOMATICS_JS_GC_STRESS");
    // Only the exact text 1 turns stress on; "true" or "01" leaves it off. The null test must come
    // first, as strcmp cannot take null.
    zeb_js_detail::g_gcStress = value != nullptr && std::strcmp(value, "1") == 0;
}

void ZebJSStressCollect(JSContext* cx) noexcept { JS_GC(cx, JS::GCReason::API); }

void ZebJSReportCaughtException(JSContext* cx, const char* where, const char* what) noexcept {
    JS_ReportErrorUTF8(cx, "%s: %s", where != nullptr ? where : "native", what != nullptr ? what : "");
}

void ZebJSLogDroppedException(const char* where) noexcept {
    ZebLogError("%s: internal error", where != nullptr ? where : "script hook");
}
