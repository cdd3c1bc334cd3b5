/*
 * Ties a native to its script object and undoes the tie from whichever side goes first. The
 * object's slots hold plain pointers, while the native's handle owns the binding through a shared
 * pointer. Finalization, detaching and destruction all make the handler functions forget their
 * owner, and each step tolerates having been done already, so they may follow one another.
 */
#include "script/ZebJSBinding.h"

#include <js/PropertyAndElement.h>

#include <algorithm>

#include "script/ZebJSContext.h"
#include "script/ZebJSHandlerFunction.h"

ZebJSBinding::ZebJSBinding(ZebJSContext& host, JSObject* object, bool finalizerActs)
    : m_host(&host), m_object(object), m_finalizerActs(finalizerActs) {
    m_host->AddBinding(this);
}

ZebJSBinding::~ZebJSBinding() {
    ClearSlots();
    ForgetHandlers();
    if (m_host != nullptr) m_host->RemoveBinding(this);
}

void ZebJSBinding::ObjectFinalized() noexcept {
    // Set to null first, so the destructor that follows leaves the dying object's slots alone.
    m_object = nullptr;
    ForgetHandlers();
}

void ZebJSBinding::Detach() noexcept {
    ClearSlots();
    ForgetHandlers();
    if (m_host != nullptr) m_host->RemoveBinding(this);
    // With the host cleared, the later destructor does not remove the binding a second time.
    m_host = nullptr;
}

void ZebJSBinding::ClearSlots() noexcept {
    if (m_object == nullptr) return;
    JS::SetReservedSlot(m_object, kZebJSSlotNative, JS::UndefinedValue());
    JS::SetReservedSlot(m_object, kZebJSSlotBinding, JS::UndefinedValue());
    m_object = nullptr;
}

void ZebJSBinding::AddHandler(ZebJSHandlerFunction* handler) { m_handlers.push_back(handler); }

void ZebJSBinding::RemoveHandler(ZebJSHandlerFunction* handler) noexcept {
    auto found = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (found != m_handlers.end()) m_handlers.erase(found);
}

void ZebJSBinding::ForgetHandlers() noexcept {
    // The list is emptied before the calls, so a handler that reaches RemoveHandler from OwnerGone
    // cannot disturb the loop.
    const std::vector<ZebJSHandlerFunction*> handlers = std::move(m_handlers);
    m_handlers.clear();
    for (ZebJSHandlerFunction* handler : handlers) handler->OwnerGone();
}

void ZebJSBinding::Trace(JSTracer* trc) {
    for (ZebJSHandlerFunction* handler : m_handlers) handler->Trace(trc);
}

JSObject* ZebJSObjectOf(const ZebScriptHandle& handle) {
    const ZebJSBinding* binding = handle.As<ZebJSBinding>();
    return binding != nullptr ? binding->GetObject() : nullptr;
}

std::shared_ptr<ZebJSBinding> ZebJSMakeBinding(JSContext* cx, JS::HandleObject object, void* native,
                                               bool finalizerActs) {
    ZebJSContext* host = ZebJSContext::From(cx);
    if (host == nullptr || native == nullptr) {
        JS_ReportErrorASCII(cx, "%s", "nothing to bind");
        return nullptr;
    }
    // Binding again would overwrite the slots while the earlier binding still pointed at this
    // object.
    if (ZebJSBindingOf(object) != nullptr) {
        JS_ReportErrorASCII(cx, "%s", "the script object is bound already");
        return nullptr;
    }
    // The slots do not own the binding: the caller must store the returned pointer in the native's
    // handle, or the destructor runs and clears both slots again.
    auto binding = std::make_shared<ZebJSBinding>(*host, object.get(), finalizerActs);
    JS::SetReservedSlot(object, kZebJSSlotNative, JS::PrivateValue(native));
    JS::SetReservedSlot(object, kZebJSSlotBinding, JS::PrivateValue(binding.get()));
    return binding;
}

bool ZebJSKeepAlive(JSContext* cx, JS::HandleObject object, uint32_t key, JS::HandleValue value) {
    JS::RootedObject store(cx);
    // The store is made on first use. Because it sits in a reserved slot, the collector reaches
    // it, and the values in it, through the object. Using a key again replaces its value, which is
    // then no longer kept alive from here.
    const JS::Value current = JS::GetReservedSlot(object, kZebJSSlotKeepAlive);
    if (current.isObject()) {
        store = &current.toObject();
    } else {
        store = JS_NewPlainObject(cx);
        if (store == nullptr) return false;
        JS::SetReservedSlot(object, kZebJSSlotKeepAlive, JS::ObjectValue(*store));
    }
    // Defined, not assigned: no setter a script put on Object.prototype runs here.
    return JS_DefineElement(cx, store, key, value, JSPROP_ENUMERATE);
}
