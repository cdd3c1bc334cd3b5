/*
 * Ties a handler function to its binding: the constructor registers with the owner and the
 * destructor unregisters, unless OwnerGone has already cleared both pointers.
 */
#include "script/ZebJSHandlerFunction.h"

#include <js/TracingAPI.h>

#include "script/ZebJSBinding.h"

ZebJSHandlerFunction::ZebJSHandlerFunction(ZebJSBinding& owner, JSObject* function)
    : m_owner(&owner), m_function(function) {
    m_owner->AddHandler(this);
}

ZebJSHandlerFunction::~ZebJSHandlerFunction() {
    if (m_owner != nullptr) m_owner->RemoveHandler(this);
    m_function = nullptr;
}

void ZebJSHandlerFunction::OwnerGone() noexcept {
    m_owner = nullptr;
    m_function = nullptr;
}

// Tracing keeps the function alive and updates the pointer if the collector moves it.
void ZebJSHandlerFunction::Trace(JSTracer* trc) { JS::TraceEdge(trc, &m_function, "handler function"); }
