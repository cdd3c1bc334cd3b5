#pragma once
// ZebJSBinding: the link between a native object (an element or a preference record) and its
// script object. The native holds the binding as its script handle, and the binding is the only
// holder of that handle; the object holds the native and the binding in reserved slots.
// - Script object finalized (inside a collection): the class's finalizer tells the binding, which
//   forgets the object and every handler function kept through it, and then drops the native's
//   handle; nothing else happens until the collection has returned.
// - Native deleted first (by its owner, or at the context's end): the binding clears the object's
//   slots, so every later hook on the object finds nothing bound and does nothing.
// The object pointer is a plain one: objects of classes with a finalizer never live in the nursery,
// the context disables compacting, so they never move, and the finalizer clears it before the
// object's memory goes.
// Slots of every bound class: the native, the binding, the keep-alive store (the script objects this
// one refers to and must keep alive: its window, its menu items), then one shadow slot per declared
// property (the value a script last assigned to it).
// Thread: the user-interface thread.
#include <js/Object.h>
#include <jsapi.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ZebScriptHandle.h"
#include "script/ZebJSNative.h"

class ZebJSContext;
class ZebJSHandlerFunction;

enum ZebJSSlot : uint32_t {
    kZebJSSlotNative = 0,
    kZebJSSlotBinding = 1,
    kZebJSSlotKeepAlive = 2,
    kZebJSSlotFirstShadow = 3,
};

class ZebJSBinding final : public ZebScriptHandle::Target {
public:
    // finalizerActs: finalizing the object removes or deletes its element (element classes);
    // without, a late finalization changes nothing anyone can see.
    ZebJSBinding(ZebJSContext& host, JSObject* object, bool finalizerActs);
    ~ZebJSBinding() override;
    ZebJSBinding(const ZebJSBinding&) = delete;
    ZebJSBinding& operator=(const ZebJSBinding&) = delete;

    // The bound object; null once it was finalized.
    JSObject* GetObject() const noexcept { return m_object; }
    ZebJSContext* GetHost() const noexcept { return m_host; }
    bool FinalizerActs() const noexcept { return m_finalizerActs; }

    // The object is being finalized (no engine calls): forget it and the handlers it kept.
    void ObjectFinalized() noexcept;
    // The context is going away: clear the object's slots and forget everything.
    void Detach() noexcept;

    // Handler functions live as long as the object: the class's trace hook reaches them here.
    void AddHandler(ZebJSHandlerFunction* handler);
    void RemoveHandler(ZebJSHandlerFunction* handler) noexcept;
    void Trace(JSTracer* trc);

private:
    void ForgetHandlers() noexcept;
    void ClearSlots() noexcept;

    ZebJSContext* m_host;
    JSObject* m_object;
    bool m_finalizerActs;
    std::vector<ZebJSHandlerFunction*> m_handlers;
};

// The binding in an object's slots, or null (never bound, or unbound since).
inline ZebJSBinding* ZebJSBindingOf(JSObject* object) {
    return JS::GetMaybePtrFromReservedSlot<ZebJSBinding>(object, kZebJSSlotBinding);
}
// The native in an object's slots, as the type it was bound as, or null.
template <class Native>
Native* ZebJSNativeOf(JSObject* object) {
    return JS::GetMaybePtrFromReservedSlot<Native>(object, kZebJSSlotNative);
}
// The script object bound to the native that holds this handle, or null.
JSObject* ZebJSObjectOf(const ZebScriptHandle& handle);

// Binds the object (of a bound class, not bound yet) and the native (a ZebObject or a preference
// record: anything with SetJSObject); finalizerActs as for the binding.
template <class Native>
ZEB_JS_RESULT ZebJSBind(JSContext* cx, JS::HandleObject object, Native* native, bool finalizerActs);
// Keeps value alive for as long as the object lives, under the key (a property id names its own).
ZEB_JS_RESULT ZebJSKeepAlive(JSContext* cx, JS::HandleObject object, uint32_t key, JS::HandleValue value);

// The part of binding that is the same for every native type; the native's handle is set by the
// caller. Reports "already bound" when the object has a binding.
std::shared_ptr<ZebJSBinding> ZebJSMakeBinding(JSContext* cx, JS::HandleObject object, void* native,
                                               bool finalizerActs);

template <class Native>
bool ZebJSBind(JSContext* cx, JS::HandleObject object, Native* native, bool finalizerActs) {
    std::shared_ptr<ZebJSBinding> binding = ZebJSMakeBinding(cx, object, native, finalizerActs);
    if (!binding) return false;
    native->SetJSObject(ZebScriptHandle(std::move(binding)));
    return true;
}
