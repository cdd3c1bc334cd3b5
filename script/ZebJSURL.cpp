/*
 * Gives scripts web requests through URL objects, each with one native data object that holds the
 * request. Construct puts the data in a process-wide table and binds it to the script object; the
 * script functions and properties then find it through that binding and work on its request. An
 * asynchronous fetch roots the object and its completion function, and FetchComplete or Cancel
 * lets them go again. When the object is finalized, SetJSObject receives an empty handle and
 * removes the data from the table, which deletes it.
 */
#include "script/ZebJSURL.h"

#include <js/CallAndConstruct.h>
#include <js/CallArgs.h>

#include <memory>
#include <unordered_map>

#include "core/ZebPathForms.h"
#include "render/ZebUrlFetcher.h"
#include "script/ZebJSConstruction.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSConversions.h"
#include "script/ZebJSErrorReporter.h"
#include "script/ZebWebRequestUrlFetcher.h"

namespace {

// Every URL object's data, owned here: deleted when its object is finalized; data whose context
// went first stays until the process ends (never destroyed, so nothing runs at exit).
std::unordered_map<ZebJSURLData*, std::unique_ptr<ZebJSURLData>>& AllData() {
    // The key is the same pointer the entry owns, so the data can find and erase its own entry
    // from nothing but its address.
    static auto* all = new std::unordered_map<ZebJSURLData*, std::unique_ptr<ZebJSURLData>>;
    return *all;
}

// The data of the URL object a function was called on; null with an exception pending.
ZebJSURLData* ThisData(JSContext* cx, const JS::CallArgs& args, const char* function) {
    // Callers must return false at once on null, so that the error reported here reaches the
    // script.
    ZebJSURLData* data = ZebJSURL::NativeOf(args.thisv());
    if (data == nullptr) JS_ReportErrorUTF8(cx, "%s: not called on a URL object", function);
    return data;
}

// The argument's string form; false (the engine's own error pending, if any) when it has none.
bool ArgumentText(JSContext* cx, const JS::CallArgs& args, unsigned index, QZString& text) {
    // Callers check args.length() first, because args[index] is valid only for arguments that were
    // really passed.
    return ZebJSValueToText(cx, args[index], text);
}

// The same, the engine's error replaced by the function's own text.
bool ArgumentTextOr(JSContext* cx, const JS::CallArgs& args, unsigned index, QZString& text,
                    const char* error) {
    // A failed conversion may have left an exception, for instance one thrown by a script's own
    // toString. It is cleared first so that the script sees only the text given here.
    if (ZebJSValueToText(cx, args[index], text)) return true;
    JS_ClearPendingException(cx);
    JS_ReportErrorUTF8(cx, "%s", error);
    return false;
}

// The type of a value as the engine names it for typeof.
const char* TypeOfName(JSContext* cx, JS::HandleValue value) {
    // Follows typeof, so null is named "object". The names are literals, so callers may keep the
    // pointer without copying.
    switch (JS_TypeOfValue(cx, value)) {
        case JSTYPE_UNDEFINED:
            return "undefined";
        case JSTYPE_OBJECT:
            return "object";
        case JSTYPE_FUNCTION:
            return "function";
        case JSTYPE_STRING:
            return "string";
        case JSTYPE_NUMBER:
            return "number";
        case JSTYPE_BOOLEAN:
            return "boolean";
        case JSTYPE_SYMBOL:
            return "symbol";
        case JSTYPE_BIGINT:
            return "bigint";
        default:
            return "unknown";
    }
}

// The time-out argument in seconds, 60 without one.
bool TimeoutArgument(JSContext* cx, const JS::CallArgs& args, unsigned index, int& seconds) {
    // The default holds only if the argument is absent: fetch(url) has length 1, so index 1 keeps
    // it, while an explicit undefined counts as passed and goes through the conversion.
    seconds = QZWebRequest::kDefaultTimeoutSeconds;
    return args.length() <= index || ZebJSValueToInt(cx, args[index], seconds);
}

// fetch([url[, timeout]]) returns the result text to the script directly. A URL passed here is
// stored in the request, so it also becomes the object's location and serves later calls without
// one.
bool Fetch(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "fetch", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        ZebJSURLData* data = ThisData(cx, args, "fetch");
        if (data == nullptr) return false;
        QZWebRequest& request = data->Request();
        if (args.length() >= 1) {
            QZString url;
            if (!ArgumentText(cx, args, 0, url)) return false;
            request.SetURL(url);
        }
        // Tested after the argument is stored, so one check covers both an empty argument and a
        // location that was never set.
        if (request.GetURL().IsEmpty()) {
            JS_ReportErrorUTF8(
                cx, "%s",
                "fetch: no URL specified. Either set one in the URL.location or pass as the parameter.");
            return false;
        }
        int timeout = 0;
        if (!TimeoutArgument(cx, args, 1, timeout)) return false;
        // The request is shared with fetchAsync, so an asynchronous fetch under way must end
        // before the synchronous one starts. This comes after the argument checks: a call refused
        // for its arguments leaves that fetch running.
        data->Cancel();
        request.SetTimeout(timeout);
        return ZebJSStringValue(cx, request.FetchSync(), args.rval());
    });
}

// fetchAsync(completion[, url[, timeout]]) returns undefined at once; the result is read from the
// object that the completion receives.
bool FetchAsync(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "fetchAsync", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        ZebJSURLData* data = ThisData(cx, args, "fetchAsync");
        if (data == nullptr) return false;
        if (args.length() == 0) {
            JS_ReportErrorUTF8(
                cx, "%s",
                "fetchAsync: no parameters specified. You must at least pass a completion function");
            return false;
        }
        QZString url;
        // The URL is converted here but stored only once the completion has passed its check. So
        // fetchAsync(5, url) reports "number instead of function" and leaves location as it was.
        if (args.length() >= 2 && !ArgumentText(cx, args, 1, url)) return false;
        if (!args[0].isObject() || !JS::IsCallable(&args[0].toObject())) {
            JS_ReportErrorUTF8(cx, "fetchAsync: Invalid parameter type (%s instead of function)",
                               TypeOfName(cx, args[0]));
            return false;
        }
        QZWebRequest& request = data->Request();
        if (args.length() >= 2) request.SetURL(url);
        if (request.GetURL().IsEmpty()) {
            JS_ReportErrorUTF8(cx, "%s",
                               "fetchAsync: no URL specified. Either set one in the URL.location or pass as "
                               "second parameter.");
            return false;
        }
        int timeout = 0;
        if (!TimeoutArgument(cx, args, 2, timeout)) return false;
        request.SetTimeout(timeout);
        // Both toObject calls need real objects: ThisData has found a URL object in this, and the
        // check above has found a callable in the first argument.
        data->StartFetchAsync(cx, &args.thisv().toObject(), &args[0].toObject());
        args.rval().setUndefined();
        return true;
    });
}

// Adds one file to the request under a field name. The count must be exactly 2, whereas
// setRequestHeader lets extra arguments pass.
bool AddPostFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "addPostFile", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        ZebJSURLData* data = ThisData(cx, args, "addPostFile");
        if (data == nullptr) return false;
        if (args.length() != 2) {
            JS_ReportErrorUTF8(cx, "addPostFile: wrong number of parameters. Expected 2, got %u",
                               args.length());
            return false;
        }
        QZString field, path;
        if (!ArgumentText(cx, args, 0, field) || !ArgumentText(cx, args, 1, path)) return false;
        // Only the path changes form, from the one scripts use to the platform's; the field name
        // is passed on as given.
        data->Request().AddPostFile(field, ZebScriptPathToPlatform(path));
        args.rval().setUndefined();
        return true;
    });
}

bool Cancel(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "cancel", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        ZebJSURLData* data = ThisData(cx, args, "cancel");
        if (data == nullptr) return false;
        data->Cancel();
        args.rval().setUndefined();
        return true;
    });
}

bool Clear(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "clear", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        ZebJSURLData* data = ThisData(cx, args, "clear");
        if (data == nullptr) return false;
        // Cancelling comes before the reset, so the request is not emptied under a running fetch
        // and the roots are released too.
        data->Cancel();
        data->Request().Reset();
        args.rval().setUndefined();
        return true;
    });
}

// Both arguments are converted before the request is touched, so a failure on either sets no
// header. The conversion errors carry this function's own text in place of the engine's.
bool SetRequestHeader(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "setRequestHeader", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        ZebJSURLData* data = ThisData(cx, args, "setRequestHeader");
        if (data == nullptr) return false;
        if (args.length() < 2) {
            JS_ReportErrorUTF8(cx, "setRequestHeader(): Wrong number of parameters. Got %u, expected 2",
                               args.length());
            return false;
        }
        QZString name, value;
        if (!ArgumentTextOr(cx, args, 0, name,
                            "setRequestHeader(): Unable to convert parameter 1 to a string") ||
            !ArgumentTextOr(cx, args, 1, value,
                            "setRequestHeader(): Unable to convert parameter 2 to a string"))
            return false;
        data->Request().SetRequestHeader(name, value);
        args.rval().setUndefined();
        return true;
    });
}

// Returns an array of strings, since one header name can occur more than once in a response.
bool GetResponseHeaders(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "getResponseHeaders", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        ZebJSURLData* data = ThisData(cx, args, "getResponseHeaders");
        if (data == nullptr) return false;
        // Both texts name the function in the singular, as scripts have always seen them.
        if (args.length() < 1) {
            JS_ReportErrorUTF8(cx, "getResponseHeader(): Wrong number of parameters. Got %u, expected 1",
                               args.length());
            return false;
        }
        QZString name;
        if (!ArgumentTextOr(cx, args, 0, name,
                            "getResponseHeader(): Unable to convert parameter 1 to a string"))
            return false;
        return ZebJSNewStringArray(cx, data->Request().GetResponseHeaders(name), args.rval());
    });
}

}  // namespace

// Defined here because the functions are local to this file. The number after each function is the
// length scripts see and enforces nothing: fetchAsync shows 1 but reads up to three arguments, so
// the functions check args.length() themselves.
const JSFunctionSpec ZebJSURLSpec::kFunctions[] = {
    JS_FN("fetch", Fetch, 1, 0),
    JS_FN("fetchAsync", FetchAsync, 1, 0),
    JS_FN("addPostFile", AddPostFile, 2, 0),
    JS_FN("cancel", Cancel, 0, 0),
    JS_FN("clear", Clear, 0, 0),
    JS_FN("setRequestHeader", SetRequestHeader, 2, 0),
    JS_FN("getResponseHeaders", GetResponseHeaders, 1, 0),
    JS_FS_END,
};

// The request is made once and never replaced; clear() resets it in place. References from
// Request() therefore stay valid as long as the data does.
ZebJSURLData::ZebJSURLData() : m_request(QZRef<QZWebRequest>::Make()) {}

ZebJSURLData::~ZebJSURLData() = default;

// The caller must not touch the data after passing an empty handle, because it has been deleted by
// then.
void ZebJSURLData::SetJSObject(ZebScriptHandle handle) {
    m_handle = std::move(handle);
    if (m_handle) return;
    // The object was finalized: it was not rooted, so no fetch of ours will call back. Nothing
    // here calls into the engine.
    AllData().erase(this);  // deletes this
}

// Clears the flag and both roots together, so m_rooted is true exactly while an asynchronous fetch
// holds them.
void ZebJSURLData::Unroot() noexcept {
    m_rooted = false;
    m_objectRoot.Unroot();
    m_completionRoot.Unroot();
}

void ZebJSURLData::StartFetchAsync(JSContext* cx, JSObject* object, JSObject* completion) {
    // Everything is rooted before the fetch starts. A collection during the fetch could otherwise
    // finalize an object that no script holds, and the data passed as the user pointer would go
    // with it.
    m_rooted = true;
    m_objectRoot.Root(cx, object);
    m_completionRoot.Root(cx, completion);
    m_request->FetchAsync(&ZebJSURLData::FetchComplete, this);
}

void ZebJSURLData::Cancel() {
    // The flag doubles as the sign of an asynchronous fetch under way, so repeated calls and calls
    // on an idle object do nothing.
    if (!m_rooted) return;
    // The request is cancelled while the roots still hold, so the object and its data outlast the
    // fetch that points to them.
    m_request->Cancel();
    Unroot();
}

// On the user-interface thread, from the dispatch of finished fetches.
void ZebJSURLData::FetchComplete(QZWebRequest* /*request*/, void* user) {
    auto* data = static_cast<ZebJSURLData*>(user);
    // The caller is the dispatch of finished fetches, not a script, so C++ exceptions are logged
    // here and go no further.
    try {
        // The binding names the object and its context; once that context has gone, it names
        // neither and nothing is left to call.
        const ZebJSBinding* binding = data->m_handle.As<ZebJSBinding>();
        ZebJSContext* host = binding != nullptr ? binding->GetHost() : nullptr;
        JSObject* owner = binding != nullptr ? binding->GetObject() : nullptr;
        // Without a context, object or completion there is nothing to call, but the roots and the
        // flag must still be cleared.
        if (host == nullptr || owner == nullptr || data->m_completionRoot.Get() == nullptr) {
            data->Unroot();
            return;
        }
        JSContext* cx = host->GetContext();
        // Held on the stack while the roots go; the call itself keeps both alive.
        JS::RootedObject object(cx, owner);
        JS::RootedValue completion(cx, JS::ObjectValue(*data->m_completionRoot.Get()));
        // Must come before the call: the completion may itself call fetchAsync on this object, and
        // unrooting afterwards would drop the roots of that new fetch.
        data->Unroot();
        JS::RootedValueArray<1> arguments(cx);
        arguments[0].setObject(*object);
        JS::RootedValue ignored(cx);
        // No script is waiting for the outcome, so an exception from the completion is reported
        // here and its return value is ignored.
        if (!JS_CallFunctionValue(cx, host->Global(), completion, arguments, &ignored))
            ZebJSReportPendingException(cx);
        host->CollectGarbage();
    } catch (...) {
        ZebJSLogDroppedException("URL completion");
    }
}

bool ZebJSURLSpec::Construct(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "URL constructor", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        JS::RootedObject object(cx, ZebJSNewInstance<ZebJSURL>(cx, args));
        if (object == nullptr) return false;
        auto data = std::make_unique<ZebJSURLData>();
        ZebJSURLData* raw = data.get();
        // The table must own the data before Bind, since from then on SetJSObject may delete the
        // data by erasing its entry. After a failed Bind the entry is erased by key, which does
        // nothing if it has already gone.
        AllData().emplace(raw, std::move(data));
        if (!ZebJSURL::Bind(cx, object, raw)) {
            AllData().erase(raw);
            return false;
        }
        args.rval().setObject(*object);
        return true;
    });
}

// Values come straight from the request, with no copy kept in the data.
bool ZebJSURLSpec::Get(ZebJSPropertyAccess& access, Native& data, int id) {
    const QZWebRequest& request = data.Request();
    switch (id) {
        case kLocation:
            return access.ReturnText(request.GetURL());
        case kOutputFile:
            return access.ReturnText(request.GetOutputFile());
        case kPostData:
            return access.ReturnText(request.GetPostData());
        case kResponse:
            return access.ReturnInt(request.GetStatus());
        case kResult:
            return access.ReturnText(request.GetResult());
        default:
            return access.NotHandled();
    }
}

// Each text is converted before the request is changed, so a failed conversion leaves the old
// value in place.
bool ZebJSURLSpec::Set(ZebJSPropertyAccess& access, Native& data, int id) {
    QZWebRequest& request = data.Request();
    QZString text;
    switch (id) {
        case kLocation:
            if (!access.ToText(text)) return false;
            request.SetURL(text);
            return true;
        case kOutputFile:
            if (!access.ToText(text)) return false;
            request.SetOutputFile(text);
            return true;
        case kPostData:
            if (!access.ToText(text)) return false;
            request.SetPostData(text);
            return true;
        default:
            // Ids without a setter, such as response and result, are accepted here without effect.
            return true;
    }
}

bool ZebJSInitURLClass(JSContext* cx, JS::HandleObject global) {
    // Comes before the registration and has no part in the result, which tells only whether the
    // class was registered.
    ZebInstallWebRequestUrlFetcher();
    return ZebJSURL::Init(cx, global);
}
