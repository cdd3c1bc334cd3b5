#pragma once
// ZebJSPropertyAccess: one read or write of a declared property, as a class's Get and Set see it:
// the context, the object, the value (the result of a read, the assigned value of a write), whether
// the class answered, and whether the write changed the element's geometry or appearance. The
// helpers keep each property row of a class to one line.
// Thread: the user-interface thread.
#include <js/Conversions.h>
#include <jsapi.h>

#include "core/QZString.h"
#include "script/ZebJSConversions.h"
#include "script/ZebJSNative.h"

class ZebJSPropertyAccess {
public:
    ZebJSPropertyAccess(JSContext* cx, JS::HandleObject object, JS::MutableHandleValue value)
        : m_cx(cx), m_object(object), m_value(value) {}

    JSContext* Context() const noexcept { return m_cx; }
    JS::HandleObject Object() const noexcept { return m_object; }
    JS::MutableHandleValue Value() noexcept { return m_value; }

    // Whether the class answered; a property it leaves reads (and keeps) the value last assigned.
    bool IsHandled() const noexcept { return m_handled; }
    bool NotHandled() noexcept {
        m_handled = false;
        return true;
    }
    bool IsChanged() const noexcept { return m_changed; }
    void SetChanged() noexcept { m_changed = true; }

    // --- answering a read
    bool ReturnInt(int value) noexcept {
        m_value.setInt32(value);
        return true;
    }
    bool ReturnNumber(double value) noexcept {
        m_value.setNumber(value);
        return true;
    }
    bool ReturnBool(bool value) noexcept {
        m_value.setBoolean(value);
        return true;
    }
    bool ReturnNull() noexcept {
        m_value.setNull();
        return true;
    }
    bool ReturnObject(JSObject* object) noexcept {
        m_value.setObjectOrNull(object);
        return true;
    }
    ZEB_JS_RESULT ReturnText(const QZString& text) { return ZebJSStringValue(m_cx, text, m_value); }

    // --- reading the assigned value
    ZEB_JS_RESULT ToInt(int& result) {
        if (m_value.isInt32()) {
            result = m_value.toInt32();
            return true;
        }
        return ZebJSValueToInt(m_cx, m_value, result);
    }
    // An integer for a position, size or count: held to what drawing can add up (kZebJSMaxMagnitude).
    ZEB_JS_RESULT ToBoundedInt(int& result) { return ZebJSValueToBoundedInt(m_cx, m_value, result); }
    double ToNumber() { return ZebJSValueToNumber(m_cx, m_value); }
    bool ToBool() const noexcept { return JS::ToBoolean(m_value); }
    ZEB_JS_RESULT ToText(QZString& text) { return ZebJSValueToText(m_cx, m_value, text); }

private:
    JSContext* m_cx;
    JS::HandleObject m_object;
    JS::MutableHandleValue m_value;
    bool m_handled = true;
    bool m_changed = false;
};
