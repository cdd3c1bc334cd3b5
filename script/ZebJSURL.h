#pragma once
// The script class URL: web requests for widget scripts. Each URL object owns one QZWebRequest and
// fetches it synchronously (fetch returns the result text) or asynchronously (fetchAsync calls a
// completion function later, on the user-interface thread, with the object). Properties: location,
// outputFile and postData (read and write; writing postData makes the request a POST), response
// (the status) and result, both read-only. While an asynchronous fetch runs, the object and its
// completion function are rooted, so a URL object nobody holds still completes; the roots go when
// the completion starts, on cancel() and clear(), and when fetch() cancels the asynchronous fetch.
// Until a completion has been dispatched, the properties show the previous fetch.
// Thread: the user-interface thread; only the fetch itself runs on a worker, which never touches
// script objects.
#include "core/QZRef.h"
#include "core/ZebScriptHandle.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSRoot.h"
#include "script/services/QZWebRequest.h"

// The private data of a URL object. It lives as long as its object (a finalized object deletes
// it); one whose context went before it lingers, inert, until the process ends.
class ZebJSURLData {
public:
    ZebJSURLData();
    ~ZebJSURLData();
    ZebJSURLData(const ZebJSURLData&) = delete;
    ZebJSURLData& operator=(const ZebJSURLData&) = delete;

    // The binding's handle; an empty one means the object was finalized, and the data goes.
    void SetJSObject(ZebScriptHandle handle);

    QZWebRequest& Request() const noexcept { return *m_request; }
    bool IsRooted() const noexcept { return m_rooted; }

    // Roots the object and the completion function for an asynchronous fetch and starts it.
    void StartFetchAsync(JSContext* cx, JSObject* object, JSObject* completion);
    // Cancels an asynchronous fetch under way and lets go of its roots; nothing otherwise.
    void Cancel();

private:
    static void FetchComplete(QZWebRequest* request, void* user);
    void Unroot() noexcept;

    bool m_rooted = false;
    ZebScriptHandle m_handle;       // the object's binding (it names the owner object)
    QZRef<QZWebRequest> m_request;  // one reference, made with the object
    ZebJSRoot m_objectRoot;
    ZebJSRoot m_completionRoot;  // the completion function of the last fetchAsync
};

struct ZebJSURLSpec : ZebJSClassSpec {
    enum : int { kLocation = 101, kOutputFile = 102, kPostData = 103, kResponse = 104, kResult = 105 };

    using Native = ZebJSURLData;
    static constexpr const char* kName = "URL";
    static constexpr ZebJSProperty kProperties[] = {
        {"location", kLocation},          {"outputFile", kOutputFile},
        {"postData", kPostData},          ZebJSReadOnly("response", kResponse),
        ZebJSReadOnly("result", kResult),
    };
    static const JSFunctionSpec kFunctions[];

    static bool Construct(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSNative kConstructor = &Construct;

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& data, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& data, int id);
};

using ZebJSURL = ZebJSClass<ZebJSURLSpec>;

// Registers the class on the global object (at the context's creation, after Window) and, once per
// process, makes the web requests fetch the pictures of image views given by web addresses.
ZEB_JS_RESULT ZebJSInitURLClass(JSContext* cx, JS::HandleObject global);
