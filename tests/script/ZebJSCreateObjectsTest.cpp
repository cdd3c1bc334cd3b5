/*
 * Checks the functions that wrap native elements in script objects and define them as globals.
 * Elements such as views, windows and hot keys are registered with the runtime first and passed as
 * plain pointers, while menu items and timers are handed over as unique_ptr. The tests then look
 * at the result from the script side, through property descriptors and type names, and from the
 * native side, through the element's own state. Success is 0 and failure is 1, including a null
 * element, a name that cannot be redefined and a call without a context.
 */
#include "script/ZebJSCreateObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "ScriptTestSupport.h"
#include "core/ZebObjContextMenuItem.h"
#include "core/ZebObjHotKey.h"
#include "core/ZebObjTimer.h"
#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSConversions.h"
#include "script/ZebJSMenuItem.h"

namespace {

using script_test::ScriptTest;
using script_test::TestImage;
using script_test::TestText;
using script_test::TestTextArea;
using script_test::TestWindow;

class ZebJSCreateObjectsTest : public ScriptTest {
protected:
    // Takes the runtime's registration method as a member pointer, from which Base is deduced, so
    // one helper serves each kind of element. The runtime owns the element afterwards; the
    // returned pointer is just for access.
    template <class Concrete, class Base>
    Concrete* Register(bool (ZebWidgetRuntime::*registerIt)(const QZString&, std::unique_ptr<Base>),
                       const char* name) {
        auto element = std::make_unique<Concrete>();
        Concrete* raw = element.get();
        EXPECT_TRUE((ZebWidgetRuntime::Instance().*registerIt)(QZString(name), std::move(element)));
        return raw;
    }
};

TEST_F(ZebJSCreateObjectsTest, EachKindDefinesItsGlobalNameWithItsAttributes) {
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    auto* text = Register<TestText>(&ZebWidgetRuntime::RegisterText, "t");
    auto* area = Register<TestTextArea>(&ZebWidgetRuntime::RegisterTextArea, "ta");
    auto* image = Register<TestImage>(&ZebWidgetRuntime::RegisterImage, "i");
    auto* window = Register<TestWindow>(&ZebWidgetRuntime::RegisterWindow, "w");
    auto* hotKey = Register<ZebObjHotKey>(&ZebWidgetRuntime::RegisterHotKey, "k");
    (void)runtime;

    struct Row {
        std::function<int()> create;
        const char* name;
        const char* className;
        bool fixed;  // enumerable and read-only
    };
    const Row rows[] = {
        {[&] { return ZebJSCreateTextObject("t", text); }, "t", "Text", false},
        {[&] { return ZebJSCreateTextAreaObject("ta", area); }, "ta", "TextArea", false},
        {[&] { return ZebJSCreateImageObject("i", image); }, "i", "Image", true},
        {[&] { return ZebJSCreateWindowObject("w", window); }, "w", "Window", true},
        {[&] { return ZebJSCreateHotKeyObject("k", hotKey); }, "k", "HotKey", true},
        {[&] { return ZebJSCreateMenuItemObject("m", std::make_unique<ZebObjContextMenuItem>()); }, "m",
         "MenuItem", false},
        {[&] { return ZebJSCreateTimerObject("tm", std::make_unique<ZebObjTimer>()); }, "tm", "Timer", false},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(row.create(), 0) << row.name;
        const std::string name = row.name;
        // Matches the order in the script below, enumerable then writable: a fixed row gives
        // "true,false" and the others "false,true".
        const std::string flags = row.fixed ? "true,false" : "false,true";
        EXPECT_EQ(Eval(("var d = Object.getOwnPropertyDescriptor(globalThis, '" + name +
                        "'); [d.enumerable, d.writable].join()")
                           .c_str()),
                  flags)
            << name;
        JS::RootedValue object(Cx());
        ASSERT_TRUE(EvalValue(row.name, &object));
        EXPECT_EQ(ZebJSTypeName(Cx(), object).ToStdString(), row.className);
    }
    EXPECT_EQ(Eval("i.name"), "i");
    EXPECT_EQ(Eval("[k.modifier, k.key].join('+')"), "control+");  // stored before binding
    EXPECT_EQ(Eval("Object.getOwnPropertyNames(k).length"), "0");  // through the declared accessors
    // A name a script declared cannot be redefined: a failure, with a line, and the element unbound.
    auto* other = Register<TestImage>(&ZebWidgetRuntime::RegisterImage, "taken");
    // A global var is a non-configurable property, so defining an object under the same name has
    // to fail.
    ASSERT_TRUE(Run("var taken = 1;"));
    EXPECT_EQ(ZebJSCreateImageObject("taken", other), 1);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(other->GetJSObject().IsNull());
    EXPECT_EQ(ZebJSCreateImageObject("x", nullptr), 1);
}

TEST_F(ZebJSCreateObjectsTest, AnUnnamedMenuItemTakesTheNextDefaultNameForItsGlobal) {
    // The raw pointer is taken before the move, so that the element can still be compared once the
    // script object has it.
    auto item = std::make_unique<ZebObjContextMenuItem>();
    ZebObjContextMenuItem* raw = item.get();
    ASSERT_EQ(ZebJSCreateMenuItemObject("", std::move(item)), 0);
    EXPECT_TRUE(raw->GetName().IsEmpty());  // the element's own name stays as it was
    // The three digits of the default name are not fixed by the test, so the global is found by
    // pattern; exactly one match is expected.
    ASSERT_TRUE(
        Run("var names = Object.getOwnPropertyNames(globalThis).filter(n => "
            "/^ContextMenuItem\\d{3}$/.test(n));"));
    EXPECT_EQ(Eval("names.length"), "1");
    // The found name is itself evaluated as an expression, and the object it yields must wrap the
    // very element that was passed in.
    EXPECT_EQ(NativeOf<ZebJSMenuItem>(Eval("names[0]").c_str()), raw);
}

TEST(ZebJSCreateObjectsWithoutContextTest, NothingIsMadeWithoutAContext) {
    // A view on the stack is enough here, because the call fails before anything can be bound to
    // it.
    TestText view;
    EXPECT_EQ(ZebJSCreateTextObject("t", &view), 1);
    EXPECT_EQ(ZebJSCreateTimerObject("t", std::make_unique<ZebObjTimer>()), 1);
}

}  // namespace
