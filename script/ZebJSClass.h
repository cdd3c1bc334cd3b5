#pragma once
// ZebJSClass<Spec>: the one template every script class of the engine is made from. A class is a
// short spec - its name, its native type, its table of declared properties (name, id, read-only),
// its functions, constructor, owner and unknown-attribute rule - plus a Get and a Set that answer
// the ids it handles (each usually a call into the common properties and a switch of its own).
// From that the template makes the JSClass, one getter and setter per declared property (engine
// accessors on the prototype, enumerable and permanent, forwarding the row's id), the
// addProperty rule for undeclared names, the finalizer and the trace hook.
//
//   struct TimerSpec : ZebJSClassSpec {
//       using Native = ZebObjTimer;
//       static constexpr const char* kName = "Timer";
//       static constexpr ZebJSProperty kProperties[] = {ZebJSCommon("name"), {"interval", 100}};
//       static constexpr ZebJSOwner kOwner = ZebJSOwner::kScript;
//       static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
//       static constexpr const char* kAttributeLabel = "Timer";
//       ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& timer, int id);
//       ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& timer, int id);
//   };
//   using ZebJSTimer = ZebJSClass<TimerSpec>;   // ZebJSTimer::Init at set-up, ::NewObject, ::Bind
//
// A read on an unbound object (or of an id the class leaves) gives the value last assigned to that
// property; a write always keeps the assigned value there too (the shadow slot), then goes to Set
// when an element is bound. Aliases (two names, one id) share the shadow slot of their first row.
// Thread: the user-interface thread.
#include <js/CallArgs.h>
#include <js/Class.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>
#include <jsapi.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSBinding.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSNative.h"
#include "script/ZebJSPropertyAccess.h"
#include "script/ZebJSUnknownAttribute.h"

// One declared property: its name, its id (ids below 100 are the common properties), read-only.
struct ZebJSProperty {
    const char* name;
    int id;
    bool readOnly = false;
};

constexpr ZebJSProperty ZebJSReadOnly(const char* name, int id) { return ZebJSProperty{name, id, true}; }

// What happens when a script adds a property the class does not declare (unless the widget option
// "allowCustomObjectAttributes" is on or the object is unbound).
enum class ZebJSUnknownRule {
    kAccept,       // any property may be added
    kScriptError,  // "'foo' is not an Image object attribute (check spelling and case)"
    kLogAndStop,   // "'foo' is not a Text object attribute" logged; the script ends without an exception
};

// The defaults a spec inherits and overrides as needed.
struct ZebJSClassSpec {
    static constexpr JSFunctionSpec kFunctions[] = {JS_FS_END};
    // No constructor; a spec that has one declares it as a JSNative.
    static constexpr std::nullptr_t kConstructor = nullptr;
    static constexpr unsigned kConstructorArgs = 0;
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kNobody;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kAccept;
    static constexpr const char* kAttributeLabel = "";
};

template <class Spec>
class ZebJSClass {
public:
    using Definition = Spec;
    using Native = typename Spec::Native;
    static constexpr std::size_t kPropertyCount = std::size(Spec::kProperties);
    static constexpr uint32_t kSlotCount = kZebJSSlotFirstShadow + static_cast<uint32_t>(kPropertyCount);
    static_assert(kSlotCount <= JSCLASS_RESERVED_SLOTS_MASK, "too many declared properties");

    static const JSClass* Class() noexcept { return &kClass; }
    static bool IsInstance(JSObject* object) noexcept { return JS::GetClass(object) == &kClass; }
    static bool IsInstance(JS::HandleValue value) noexcept {
        return value.isObject() && IsInstance(&value.toObject());
    }
    // The bound native of an object of this class; null for other objects and unbound ones.
    static Native* NativeOf(JSObject* object) noexcept {
        return IsInstance(object) ? ZebJSNativeOf<Native>(object) : nullptr;
    }
    static Native* NativeOf(JS::HandleValue value) noexcept {
        return value.isObject() ? NativeOf(&value.toObject()) : nullptr;
    }

    // Makes the prototype (with the constructor as a global, when the class has one) at set-up.
    ZEB_JS_RESULT static Init(JSContext* cx, JS::HandleObject global);
    // A new unbound object with the class's prototype; null with an exception pending.
    static JSObject* NewObject(JSContext* cx);
    // The same inside the class's constructor (the prototype of new.target).
    static JSObject* NewObjectForConstructor(JSContext* cx, const JS::CallArgs& args) {
        return JS_NewObjectForConstructor(cx, &kClass, args);
    }
    ZEB_JS_RESULT static Bind(JSContext* cx, JS::HandleObject object, Native* native) {
        return ZebJSBind(cx, object, native, Spec::kOwner != ZebJSOwner::kNobody);
    }

private:
    // The shadow slot of a row: that of the first row with its id.
    static constexpr uint32_t ShadowSlot(std::size_t index) {
        for (std::size_t i = 0; i < index; ++i) {
            if (Spec::kProperties[i].id == Spec::kProperties[index].id) return kZebJSSlotFirstShadow + i;
        }
        return kZebJSSlotFirstShadow + static_cast<uint32_t>(index);
    }

    template <std::size_t I>
    static bool Getter(JSContext* cx, unsigned argc, JS::Value* vp) {
        return Read(cx, JS::CallArgsFromVp(argc, vp), Spec::kProperties[I].id, ShadowSlot(I));
    }
    template <std::size_t I>
    static bool Setter(JSContext* cx, unsigned argc, JS::Value* vp) {
        return Write(cx, JS::CallArgsFromVp(argc, vp), Spec::kProperties[I].id, ShadowSlot(I));
    }
    static bool Read(JSContext* cx, const JS::CallArgs& args, int id, uint32_t shadow);
    static bool Write(JSContext* cx, const JS::CallArgs& args, int id, uint32_t shadow);

    template <std::size_t I>
    static constexpr JSPropertySpec Accessor() {
        constexpr uint8_t kAttributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;
        if constexpr (Spec::kProperties[I].readOnly) {
            return JSPropertySpec::nativeAccessors(Spec::kProperties[I].name, kAttributes, &Getter<I>,
                                                   nullptr);
        } else {
            return JSPropertySpec::nativeAccessors(Spec::kProperties[I].name, kAttributes, &Getter<I>,
                                                   nullptr, &Setter<I>, nullptr);
        }
    }
    template <std::size_t... I>
    static constexpr std::array<JSPropertySpec, sizeof...(I) + 1> MakeAccessors(std::index_sequence<I...>) {
        return {{Accessor<I>()..., JS_PS_END}};
    }

    static bool AddProperty(JSContext* cx, JS::HandleObject object, JS::HandleId id, JS::HandleValue value);
    static void Finalize(JS::GCContext* gcx, JSObject* object);
    static void Trace(JSTracer* trc, JSObject* object);

    static const std::array<JSPropertySpec, kPropertyCount + 1> kAccessors;
    static constexpr JSClassOps kOps = {
        &AddProperty, nullptr, nullptr, nullptr, nullptr, nullptr, &Finalize, nullptr, nullptr, &Trace,
    };
    static constexpr JSClass kClass = {
        Spec::kName, JSCLASS_HAS_RESERVED_SLOTS(kSlotCount) | JSCLASS_FOREGROUND_FINALIZE,
        &kOps,       nullptr,
        nullptr,     nullptr,
    };
};

template <class Spec>
const std::array<JSPropertySpec, ZebJSClass<Spec>::kPropertyCount + 1> ZebJSClass<Spec>::kAccessors =
    MakeAccessors(std::make_index_sequence<kPropertyCount>());

template <class Spec>
bool ZebJSClass<Spec>::Init(JSContext* cx, JS::HandleObject global) {
    ZebJSContext* host = ZebJSContext::From(cx);
    JS::RootedObject prototype(cx);
    // Decided by the declared type: compilers may not treat a function's address as a constant.
    if constexpr (!std::is_same_v<std::remove_cv_t<decltype(Spec::kConstructor)>, std::nullptr_t>) {
        prototype = JS_InitClass(cx, global, nullptr, &kClass, Spec::kConstructor, Spec::kConstructorArgs,
                                 kAccessors.data(), Spec::kFunctions, nullptr, nullptr);
        if (prototype == nullptr) return false;
    } else {
        // No constructor, no global name: the prototype only carries the accessors and functions.
        prototype = JS_NewObject(cx, &kClass);
        if (prototype == nullptr || !JS_DefineProperties(cx, prototype, kAccessors.data()) ||
            !JS_DefineFunctions(cx, prototype, Spec::kFunctions)) {
            return false;
        }
    }
    return host != nullptr && host->RegisterPrototype(cx, &kClass, prototype);
}

template <class Spec>
JSObject* ZebJSClass<Spec>::NewObject(JSContext* cx) {
    ZebJSContext* host = ZebJSContext::From(cx);
    JS::RootedObject prototype(cx, host != nullptr ? host->GetPrototype(&kClass) : nullptr);
    if (prototype == nullptr) {
        JS_ReportErrorUTF8(cx, "%s: the class was not set up", Spec::kName);
        return nullptr;
    }
    return JS_NewObjectWithGivenProto(cx, &kClass, prototype);
}

template <class Spec>
bool ZebJSClass<Spec>::Read(JSContext* cx, const JS::CallArgs& args, int id, uint32_t shadow) {
    return ZebJSNativeCall(cx, Spec::kName, [&]() -> bool {
        args.rval().setUndefined();
        if (!args.thisv().isObject() || !IsInstance(&args.thisv().toObject())) return true;
        JS::RootedObject object(cx, &args.thisv().toObject());
        if (Native* native = ZebJSNativeOf<Native>(object)) {
            ZebJSPropertyAccess access(cx, object, args.rval());
            if (!Spec::Get(access, *native, id)) return false;
            if (access.IsHandled()) return true;
        }
        args.rval().set(JS::GetReservedSlot(object, shadow));
        return true;
    });
}

template <class Spec>
bool ZebJSClass<Spec>::Write(JSContext* cx, const JS::CallArgs& args, int id, uint32_t shadow) {
    return ZebJSNativeCall(cx, Spec::kName, [&]() -> bool {
        args.rval().setUndefined();
        if (!args.thisv().isObject() || !IsInstance(&args.thisv().toObject())) return true;
        JS::RootedObject object(cx, &args.thisv().toObject());
        JS::RootedValue value(cx, args.get(0));
        if (Native* native = ZebJSNativeOf<Native>(object)) {
            ZebJSPropertyAccess access(cx, object, &value);
            if (!Spec::Set(access, *native, id)) return false;
        }
        JS::SetReservedSlot(object, shadow, args.get(0));
        return true;
    });
}

template <class Spec>
bool ZebJSClass<Spec>::AddProperty(JSContext* cx, JS::HandleObject object, JS::HandleId id,
                                   JS::HandleValue /*value*/) {
    if constexpr (Spec::kUnknownRule == ZebJSUnknownRule::kAccept) {
        return true;
    } else {
        return ZebJSNativeCall(cx, Spec::kName, [&]() -> bool {
            if (ZebJSNativeOf<Native>(object) == nullptr) return true;  // prototypes, unbound objects
            if (ZebWidgetRuntime::Instance().GetWidgetOption(
                    QZString(ZebWidgetRuntime::kOptionAllowCustomObjectAttributes))) {
                return true;
            }
            if constexpr (Spec::kUnknownRule == ZebJSUnknownRule::kScriptError) {
                return ZebJSCheckUnknownAttribute(cx, object, id, Spec::kAttributeLabel);
            } else {
                return ZebJSLogUnknownAttribute(cx, object, id, Spec::kAttributeLabel);
            }
        });
    }
}

template <class Spec>
void ZebJSClass<Spec>::Finalize(JS::GCContext* /*gcx*/, JSObject* object) {
    ZebJSHookCall(Spec::kName, [&] {
        ZebJSBinding* binding = ZebJSBindingOf(object);
        Native* native = ZebJSNativeOf<Native>(object);
        if (binding == nullptr || native == nullptr) return;
        ZebJSContext* host = binding->GetHost();
        binding->ObjectFinalized();
        native->SetJSObject(ZebScriptHandle());  // the last holder of the binding
        if constexpr (Spec::kOwner != ZebJSOwner::kNobody) {
            if (host != nullptr) host->ElementFinalized(native, Spec::kOwner);
        }
    });
}

template <class Spec>
void ZebJSClass<Spec>::Trace(JSTracer* trc, JSObject* object) {
    if (ZebJSBinding* binding = ZebJSBindingOf(object)) binding->Trace(trc);
}
