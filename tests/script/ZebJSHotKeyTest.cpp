// The HotKey class against the process's hot-key registry on a recording backend: the constructor,
// re-registration on writes, presses reaching the handler, and the release of the system hot key
// when an object no script refers to is collected.
#include "script/ZebJSHotKey.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ScriptTestSupport.h"
#include "core/ZebHotKeyRegistry.h"
#include "core/ZebWidgetRuntime.h"
#include "tests/core/FakeHotKeyBackend.h"

namespace {

using script_test::ScriptTest;

// Puts a recording backend in place of the process's own for the length of a test, so that grabs
// and releases can be counted.
class ZebJSHotKeyTest : public ScriptTest {
protected:
    void SetUp() override {
        // The backend is swapped before the base sets up, so hot-key calls made from then on reach
        // the recorder.
        m_previous = ZebSetHotKeyBackend(&backend);
        ScriptTest::SetUp();
    }
    void TearDown() override {
        // The base goes first, so releases made while it tears down still reach the recorder. The
        // previous backend is then restored before the recorder is destroyed with the fixture.
        ScriptTest::TearDown();
        ZebSetHotKeyBackend(m_previous);
    }
    FakeHotKeyBackend backend;

private:
    ZebHotKeyBackend* m_previous = nullptr;
};

TEST_F(ZebJSHotKeyTest, WritesRegisterTheNewCombinationInPlaceOfTheOldOne) {
    ASSERT_TRUE(Run("var hk = new HotKey();"));
    ZebObjHotKey* hotKey = NativeOf<ZebJSHotKey>("hk");
    ASSERT_NE(hotKey, nullptr);
    EXPECT_TRUE(std::regex_match(Eval("hk.name"), std::regex("hotKey\\d{3}")));
    EXPECT_EQ(Eval("[hk.modifier, hk.key].join('+')"), "control+");
    EXPECT_EQ(backend.GrabCount(), 0u);  // no key yet, nothing grabbed

    ASSERT_TRUE(Run("hk.key = 'F8';"));
    EXPECT_NE(hotKey->GetHotKeyId(), 0);
    // IdOf looks a grab up by modifiers and key code, with 0x77 for F8, and gives 0 when that
    // combination is not held.
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, 0x77), hotKey->GetHotKeyId());
    ASSERT_TRUE(Run("hk.modifier = 'shift+alt';"));
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, 0x77), 0);
    EXPECT_EQ(backend.IdOf(kZebHotKeyShift | kZebHotKeyAlt, 0x77), hotKey->GetHotKeyId());
    EXPECT_EQ(backend.GrabCount(), 1u);
    EXPECT_EQ(Eval("[hk.modifier, hk.key].join('+')"), "shift+alt+F8");

    ASSERT_TRUE(Run("var pressed = 0; hk.onKeyDown = function () { pressed++; };"));
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    ASSERT_EQ(runtime.FindHotKeyById(hotKey->GetHotKeyId()), hotKey);
    // Raises the event directly on the element; the check above has shown that the id leads back
    // to it.
    EXPECT_TRUE(runtime.TriggerEvent(hotKey, QZString("onKeyDown"), false));
    EXPECT_EQ(Eval("pressed"), "1");
    EXPECT_EQ(Eval("hk.onKeyDown"), "function () { pressed++; }");
}

TEST_F(ZebJSHotKeyTest, AHotKeyNoScriptRefersToIsRemovedAndReleasesItsKeysOnce) {
    // Only the name, a plain string, leaves the function, so the object is unreachable when the
    // script ends and the collection after the run removes it.
    ASSERT_TRUE(Run("var name; (function () { var hk = new HotKey(); hk.key = 'F9'; name = hk.name; })();"));
    EXPECT_EQ(backend.GrabCount(), 0u);
    // Exactly one call: the removal must not release the same key a second time.
    EXPECT_EQ(backend.unregisterCalls, 1);
    EXPECT_EQ(ZebHotKeyRegistry::Process().GetCount(), 0u);
    QZString message;
    EXPECT_FALSE(ZebWidgetRuntime::Instance().IsNameUsed(QZString(Eval("name").c_str()), message));
}

TEST_F(ZebJSHotKeyTest, UndeclaredPropertiesAreRefused) {
    ASSERT_TRUE(Run("var hk = new HotKey();"));
    // The misspelt name throws instead of quietly creating a new property that would have no
    // effect on the hot key.
    EXPECT_FALSE(Run("hk.modifiers = 'shift';"));
    ASSERT_EQ(log.Of("script error").size(), 1u);
    EXPECT_NE(log.Of("script error")[0].find("'modifiers' is not a HotKey object attribute"),
              std::string::npos);
}

}  // namespace
