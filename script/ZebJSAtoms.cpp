/*
 * Interns and pins each name in ZEB_JS_ATOMS, storing its key in the matching member; the first
 * failure returns false and leaves later keys void.
 */
#include "script/ZebJSAtoms.h"

#include <js/String.h>

bool ZebJSAtoms::Init(JSContext* cx) {
#define ZEB_JS_INTERN_ATOM(member, text)                      \
    {                                                         \
        JSString* atom = JS_AtomizeAndPinString(cx, text);    \
        if (atom == nullptr) return false;                    \
        m_##member = JS::PropertyKey::fromPinnedString(atom); \
    }
    ZEB_JS_ATOMS(ZEB_JS_INTERN_ATOM)
#undef ZEB_JS_INTERN_ATOM
    return true;
}
