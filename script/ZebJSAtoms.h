#pragma once
// The property names the script layer uses from C++, interned once per context and pinned, so a
// lookup never builds a string. A later class adds its names to ZEB_JS_ATOMS.
// Thread: the user-interface thread.
#include <jsapi.h>

#include "script/ZebJSNative.h"

#define ZEB_JS_ATOMS(X)     \
    X(name, "name")         \
    X(modifier, "modifier") \
    X(key, "key")           \
    X(hOffset, "hOffset")   \
    X(vOffset, "vOffset")

class ZebJSAtoms {
public:
    ZEB_JS_RESULT Init(JSContext* cx);

#define ZEB_JS_DECLARE_ATOM(member, text) \
    JS::HandleId member() const { return JS::HandleId::fromMarkedLocation(&m_##member); }
    ZEB_JS_ATOMS(ZEB_JS_DECLARE_ATOM)
#undef ZEB_JS_DECLARE_ATOM

private:
    // Pinned atoms are never collected or moved, so plain ids stay valid for the context's life.
#define ZEB_JS_ATOM_MEMBER(member, text) jsid m_##member = JS::PropertyKey::Void();
    ZEB_JS_ATOMS(ZEB_JS_ATOM_MEMBER)
#undef ZEB_JS_ATOM_MEMBER
};
