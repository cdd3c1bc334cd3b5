#pragma once
// ZebJSHandlerFunction: a function a script assigned as an element's event handler, kept in the
// element's action so the event calls it as a function (with the global object as `this`), closure
// and all; the action's text is the function's source, which is what reading the handler back gives.
// The function lives exactly as long as the script object it was assigned through: that object's
// trace hook reaches it through its binding, so a handler that refers back to its own element does
// not keep the element alive for ever. Once the object is finalized (or the context goes) the
// handler is empty and running it does nothing.
// Thread: the user-interface thread.
#include <jsapi.h>

#include "core/ZebScriptHandle.h"

class ZebJSBinding;

class ZebJSHandlerFunction final : public ZebScriptHandle::Target {
public:
    ZebJSHandlerFunction(ZebJSBinding& owner, JSObject* function);
    ~ZebJSHandlerFunction() override;
    ZebJSHandlerFunction(const ZebJSHandlerFunction&) = delete;
    ZebJSHandlerFunction& operator=(const ZebJSHandlerFunction&) = delete;

    // The function, null once its owner is gone.
    JSObject* GetFunction() const { return m_function; }

    // Called by the owning binding.
    void OwnerGone() noexcept;
    void Trace(JSTracer* trc);

private:
    ZebJSBinding* m_owner;
    JS::Heap<JSObject*> m_function;
};
