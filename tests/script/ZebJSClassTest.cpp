// The class template with a class of the tests' own: accessors by id, the shadow of assigned values,
// aliases, read-only rows, the unknown-attribute rule, constructors and the finalizer.
#include "script/ZebJSClass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScriptTestSupport.h"
#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSCommonProperties.h"

namespace {

// The element of the test class, counting its instances.
class ProbeElement final : public ZebObject {
public:
    // The count is shared by all tests of the process, and the finalizer test compares it with
    // absolute numbers, so it relies on other tests leaving no element behind.
    ProbeElement() { ++alive; }
    ~ProbeElement() override { --alive; }
    static inline int alive = 0;
    int level = 0;
    QZString label;
};

// The description from which ZebJSClass builds the script class. A row in kProperties ties a name
// to an id, and Get and Set receive that id with the bound element.
struct ProbeSpec : ZebJSClassSpec {
    // These ids share one switch with those of the common properties, so they must differ from
    // them: a clash would be answered here and not reach the common handler.
    enum : int { kLevel = 100, kLabel = 101, kSerial = 102, kUnanswered = 103 };
    using Native = ProbeElement;
    static constexpr const char* kName = "Probe";
    // "label" and "caption" carry the same id and so read and write one field. The row order is
    // visible to scripts: the first test expects Object.keys to list the names in this order.
    static constexpr ZebJSProperty kProperties[] = {
        ZebJSCommon("name"), ZebJSCommon("hOffset"),           {"level", kLevel},           {"label", kLabel},
        {"caption", kLabel}, ZebJSReadOnly("serial", kSerial), {"unanswered", kUnanswered},
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kScript;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kScriptError;
    static constexpr const char* kAttributeLabel = "Probe";
    static bool Construct(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSNative kConstructor = &Construct;
    static bool Bump(JSContext* cx, unsigned argc, JS::Value* vp);
    static constexpr JSFunctionSpec kFunctions[] = {JS_FN("bump", &Bump, 0, 0), JS_FS_END};

    // kUnanswered has no case and falls through to the common handler, which does not answer it
    // either; the read then gives the value last assigned.
    static bool Get(ZebJSPropertyAccess& access, Native& probe, int id) {
        switch (id) {
            case kLevel:
                return access.ReturnInt(probe.level);
            case kLabel:
                return access.ReturnText(probe.label);
            case kSerial:
                return access.ReturnInt(42);
            default:
                return ZebJSGetObjectCommonProperty(&probe, access, id);
        }
    }
    // The conversions write straight into the element's fields, so '7' is stored in level as 7.
    // kSerial needs no case because its row is read-only.
    static bool Set(ZebJSPropertyAccess& access, Native& probe, int id) {
        switch (id) {
            case kLevel:
                return access.ToInt(probe.level);
            case kLabel:
                return access.ToText(probe.label);
            case kUnanswered:
                return access.NotHandled();
            default:
                return ZebJSSetObjectCommonProperty(&probe, access, id);
        }
    }
};

using ZebJSProbe = ZebJSClass<ProbeSpec>;

bool ProbeSpec::Construct(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "Probe constructor", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        JS::RootedObject object(cx, ZebJSProbe::NewObjectForConstructor(cx, args));
        if (object == nullptr) return false;
        // The context owns the element from here on, and probe is a plain pointer to it. The
        // object is made first, so a failure there leaves no element behind.
        auto* probe = static_cast<ProbeElement*>(
            ZebJSContext::From(cx)->AdoptElement(std::make_unique<ProbeElement>()));
        probe->SetName(QZString("probe"));
        // An omitted argument is undefined, not false, so new Probe() goes on to be bound. With
        // false the adopted element exists, but no object leads to it.
        if (args.get(0).isFalse()) {  // new Probe(false): an object left unbound
            args.rval().setObject(*object);
            return true;
        }
        if (!ZebJSProbe::Bind(cx, object, probe)) return false;
        args.rval().setObject(*object);
        return true;
    });
}

// Changes the field directly, past the setter, so the remembered assigned value keeps its old
// number. On an unbound this it does nothing and still succeeds.
bool ProbeSpec::Bump(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "bump", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        ProbeElement* probe = ZebJSProbe::NativeOf(args.thisv());
        if (probe != nullptr) ++probe->level;
        args.rval().setUndefined();
        return true;
    });
}

class ZebJSClassTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Needs the context and global object that ScriptTest::SetUp makes, so it comes second;
        // scripts can name Probe from here on.
        ASSERT_TRUE(ZebJSProbe::Init(Cx(), Host().Global()));
    }
};

TEST_F(ZebJSClassTest, AccessorsDispatchByIdAndAliasesShareOne) {
    // '7' becomes 7 and bump makes it 8; 10.6 is rounded to 11; the caption is read back through
    // label.
    ASSERT_TRUE(Run("var p = new Probe(); p.level = '7'; p.bump(); p.caption = 'cap'; p.hOffset = 10.6;"));
    EXPECT_EQ(Eval("p.level"), "8");
    EXPECT_EQ(Eval("p.label"), "cap");
    EXPECT_EQ(Eval("p.hOffset"), "11");
    EXPECT_EQ(Eval("p.serial"), "42");
    EXPECT_EQ(Eval("p.name"), "probe");
    // Declared properties are the prototype's accessors, enumerable and permanent.
    EXPECT_EQ(Eval("Object.keys(Object.getPrototypeOf(p)).join()"),
              "name,hOffset,level,label,caption,serial,unanswered");
    EXPECT_EQ(Eval("delete Probe.prototype.level"), "false");
    // Assigned values are not kept as own properties of the object, where they would hide the
    // prototype's accessors.
    EXPECT_EQ(Eval("Object.getOwnPropertyNames(p).length"), "0");
}

TEST_F(ZebJSClassTest, ReadOnlyRowsIgnoreSloppyWritesAndRefuseStrictOnes) {
    ASSERT_TRUE(Run("var p = new Probe(); p.serial = 5;"));
    EXPECT_EQ(Eval("p.serial"), "42");
    // In strict mode the same write throws, so the run fails instead of passing silently.
    EXPECT_FALSE(Run("'use strict'; p.serial = 5;"));
}

TEST_F(ZebJSClassTest, UnansweredAndUnboundReadsGiveTheValueLastAssigned) {
    ASSERT_TRUE(
        Run("var p = new Probe(); p.unanswered = {deep: 1}; var u = new Probe(false);"
            "u.level = 3; u.caption = 'x';"));
    EXPECT_EQ(Eval("p.unanswered.deep"), "1");
    EXPECT_EQ(Eval("u.level"), "3");  // nothing bound: the shadow
    EXPECT_EQ(Eval("u.label"), "x");  // the alias's shadow is the first row's
    EXPECT_EQ(Eval("u.serial"), "undefined");
    EXPECT_EQ(Eval("Probe.prototype.level"), "undefined");  // the prototype itself is unbound
    // A getter taken off the prototype and called on something else answers undefined.
    EXPECT_EQ(Eval("Object.getOwnPropertyDescriptor(Probe.prototype, 'level').get.call({})"), "undefined");
    EXPECT_EQ(Eval("Object.getOwnPropertyDescriptor(Probe.prototype, 'level').get.call(5)"), "undefined");
    // An Image is an engine object too, so the setter must tell the classes apart and not take its
    // element for a ProbeElement.
    EXPECT_EQ(Eval("Object.getOwnPropertyDescriptor(Probe.prototype, 'level').set.call(makeImage(), 1)"),
              "undefined");
}

TEST_F(ZebJSClassTest, UndeclaredPropertiesAreRefusedOnBoundObjectsOnly) {
    // The unbound u accepts an unknown name, while the same kind of write on the bound p fails the
    // run below.
    ASSERT_TRUE(Run("var p = new Probe(); var u = new Probe(false); u.extra = 1;"));
    EXPECT_FALSE(Run("p.levl = 1;"));
    ASSERT_EQ(log.Of("script error").size(), 1u);
    EXPECT_NE(
        log.Of("script error")[0].find("'levl' is not a Probe object attribute (check spelling and case)"),
        std::string::npos)
        << log.Of("script error")[0];
    EXPECT_EQ(Eval("'levl' in p"), "false");  // taken off again
    EXPECT_EQ(Eval("u.extra"), "1");
    // The refusal is an ordinary exception, and other ways of adding stay open.
    EXPECT_TRUE(
        Run("try { p.x = 1; } catch (e) { var refused = e instanceof Error; }"
            "Object.defineProperty(p, 'hidden', {value: 2, writable: true});"
            "p[Symbol.for('s')] = 3;"));
    EXPECT_EQ(Eval("refused"), "true");
    // 2 from defineProperty and 3 under the symbol key: the rule for unknown names stopped
    // neither.
    EXPECT_EQ(Eval("p.hidden + p[Symbol.for('s')]"), "5");
    // With the widget option on, plain assignments are accepted.
    ASSERT_TRUE(ZebWidgetRuntime::Instance().SetWidgetOption(QZString("allowCustomObjectAttributes"), true));
    EXPECT_TRUE(Run("p.levl = 1;"));
    EXPECT_EQ(Eval("p.levl"), "1");
}

TEST_F(ZebJSClassTest, AConstructedObjectKeptNowhereIsFinalizedAndItsElementDeletedAfterTheRun) {
    ASSERT_TRUE(
        Run("var kept = new Probe(); (function () { var local = new Probe(); local.level = 1; })();"));
    EXPECT_EQ(ProbeElement::alive, 1);  // the collection after the run took the local one
    // Uses Run and not Eval because the collection follows a run; dropping the last reference then
    // lets the finalizer delete the element.
    ASSERT_TRUE(Run("kept = null;"));
    EXPECT_EQ(ProbeElement::alive, 0);
}

TEST_F(ZebJSClassTest, AnElementDeletedFirstLeavesItsObjectInert) {
    auto standalone = std::make_unique<ProbeElement>();  // owned here, not by the script
    JS::RootedObject object(Cx(), ZebJSProbe::NewObject(Cx()));
    ASSERT_TRUE(ZebJSProbe::Bind(Cx(), object, standalone.get()));
    EXPECT_FALSE(ZebJSProbe::Bind(Cx(), object, standalone.get()));  // bound once only
    // A failed Bind may leave an exception pending, and the evaluations below must start without
    // one.
    JS_ClearPendingException(Cx());
    JS::RootedObject global(Cx(), Host().GetGlobal());
    ASSERT_TRUE(JS_DefineProperty(Cx(), global, "orphan", object, 0));
    // The setter stores 9 in the element and remembers 9; bump raises only the element's field, so
    // the bound read gives 10.
    EXPECT_EQ(Eval("orphan.level = 9, orphan.bump(), orphan.level"), "10");
    standalone.reset();
    EXPECT_EQ(Eval("orphan.level"), "9");  // unbound now: the value last assigned
    // With its element gone the object follows the rules for unbound ones: an unknown name is
    // accepted, bump finds no element, and level is just remembered.
    EXPECT_TRUE(Run("orphan.anything = 1; orphan.bump(); orphan.level = 2;"));
    EXPECT_EQ(Eval("orphan.level"), "2");
}

}  // namespace
