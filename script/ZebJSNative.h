#pragma once
// The boundary every native, property accessor and class hook of the script layer passes through.
// A native returns bool: false means "an exception is pending" (or, on purpose, the uncatchable
// silent failure that ends the running script); it never returns false by accident. No C++
// exception may unwind through the engine's frames, so each body runs inside ZebJSNativeCall, which
// turns an escaping exception into a script error naming where it happened. With the
// garbage-collection stress switch on (QUILLOMATICS_JS_GC_STRESS=1, read when the context is made),
// every native and accessor first runs a full collection, so rooting and keep-alive faults show at
// once instead of at some later collection.
// Thread: the user-interface thread, which owns the script engine.
#include <jsapi.h>

#include <new>

#include "core/QZBuffer.h"
#include "core/QZString.h"

// The return convention of every function that can leave an exception pending.
#define ZEB_JS_RESULT [[nodiscard]] bool

namespace zeb_js_detail {
extern bool g_gcStress;
}
// Whether the stress switch is on (read when a context is made).
inline bool ZebJSGCStressEnabled() noexcept { return zeb_js_detail::g_gcStress; }
// Reads the switch from the environment; the context calls it at creation.
void ZebJSReadGCStressSwitch() noexcept;
// With the switch on: a full collection now.
void ZebJSStressCollect(JSContext* cx) noexcept;

// Reports a C++ exception that reached the boundary as a script error "<where>: <what>".
void ZebJSReportCaughtException(JSContext* cx, const char* where, const char* what) noexcept;
// Logs an exception that reached a hook with nowhere to report it.
void ZebJSLogDroppedException(const char* where) noexcept;

// Runs body() (which follows the return convention) behind the barrier, after the stress collection.
template <class Body>
ZEB_JS_RESULT ZebJSNativeCall(JSContext* cx, const char* where, Body&& body) noexcept {
    try {
        if (ZebJSGCStressEnabled()) ZebJSStressCollect(cx);
        return body();
    } catch (const std::bad_alloc&) {
        JS_ReportOutOfMemory(cx);
    } catch (const std::exception& e) {
        ZebJSReportCaughtException(cx, where, e.what());
    } catch (const QZString::InvalidEncoding&) {
        ZebJSReportCaughtException(cx, where, "malformed text");
    } catch (const QZString::OutOfRange&) {
        ZebJSReportCaughtException(cx, where, "character index out of range");
    } catch (const QZBuffer::OutOfRange&) {
        ZebJSReportCaughtException(cx, where, "buffer index out of range");
    } catch (...) {
        ZebJSReportCaughtException(cx, where, "internal error");
    }
    return false;
}

// The same for a hook that has no engine context to report to (finalizers, tracers): an escaping
// exception is logged and dropped.
template <class Body>
void ZebJSHookCall(const char* where, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        ZebJSLogDroppedException(where);
    }
}
