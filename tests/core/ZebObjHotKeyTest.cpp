/*
 * Checks that a hot key element turns its modifier and key texts into a grab at the backend and
 * gives the grab up when it changes or is destroyed. The fixture installs a fake backend that
 * counts grabs and reports presses by id. An element id of 0 means nothing is held. Elements
 * naming the same combination share one id and one grab, which ends with the last holder.
 */
#include "core/ZebObjHotKey.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ElementTestSupport.h"
#include "FakeHotKeyBackend.h"
#include "core/ZebHotKeyRegistry.h"

namespace {

// Key codes as the backend sees them. The two letters are the codes of the capitals, which is why
// "k" and "K" can meet in one entry.
constexpr std::uint32_t kF8 = 0x77;
constexpr std::uint32_t kF9 = 0x78;
constexpr std::uint32_t kK = 0x4B;
constexpr std::uint32_t kJ = 0x4A;

class ZebObjHotKeyTest : public ::testing::Test {
protected:
    ZebObjHotKeyTest() {
        // The earlier backend is kept so that the destructor can put it back. The destructor body
        // runs before the members are destroyed, so the fake is uninstalled while it still exists.
        m_previous = ZebSetHotKeyBackend(&backend);
        backend.SetPressHandler([this](int id) { presses.push_back(id); });
    }
    ~ZebObjHotKeyTest() override { ZebSetHotKeyBackend(m_previous); }

    FakeHotKeyBackend backend;
    std::vector<int> presses;

private:
    ZebHotKeyBackend* m_previous = nullptr;
};

TEST_F(ZebObjHotKeyTest, AnEmptyModifierMeansControlAndTheGrabLastsAsLongAsTheElement) {
    auto hotKey = std::make_unique<ZebObjHotKey>();
    EXPECT_EQ(hotKey->GetKind(), ZebObject::kKindHotKey);
    EXPECT_EQ(hotKey->GetModifier().ToStdString(), "control");
    EXPECT_TRUE(hotKey->GetKey().IsEmpty());
    EXPECT_EQ(hotKey->GetHotKeyId(), 0);

    hotKey->Set("", "F8");
    EXPECT_EQ(hotKey->GetModifier().ToStdString(), "control");
    ASSERT_NE(hotKey->GetHotKeyId(), 0);
    backend.Press(kZebHotKeyControl, kF8);
    EXPECT_EQ(presses, std::vector<int>{hotKey->GetHotKeyId()});

    hotKey.reset();
    EXPECT_EQ(backend.GrabCount(), 0u);
}

TEST_F(ZebObjHotKeyTest, ARefusedOrFailedRegistrationHoldsNothing) {
    elements_test::LogCapture log;
    // Another holder already has Control+F9, so the second registration below gets as far as the
    // backend and fails there with 1409. Alt+Tab is turned down as an illegal combination instead.
    backend.HoldElsewhere(kZebHotKeyControl, kF9);
    {
        ZebObjHotKey refused;
        refused.Set("Alt", "Tab");
        EXPECT_EQ(refused.GetHotKeyId(), 0);
        ZebObjHotKey taken;
        taken.Set("control", "F9");
        EXPECT_EQ(taken.GetHotKeyId(), 0);
    }
    // Both elements have been destroyed by now. Neither held a grab, so neither may ask the
    // backend to unregister one.
    EXPECT_EQ(backend.unregisterCalls, 0);
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(log.errors[0], "Cant register hot key (illegal combo)");
    EXPECT_EQ(log.errors[1], "Cant register hot key, err 1409");
}

TEST_F(ZebObjHotKeyTest, ChangingKeyOrModifierReleasesTheOldCombination) {
    ZebObjHotKey hotKey;
    hotKey.Set("control", "F8");
    hotKey.SetKey("F9");
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kF8), 0);
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kF9), hotKey.GetHotKeyId());
    hotKey.SetModifier("shift");
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kF9), 0);
    EXPECT_EQ(backend.IdOf(kZebHotKeyShift, kF9), hotKey.GetHotKeyId());
    // Two changes have been made, yet one grab is left, because each change let go of the
    // combination before it.
    EXPECT_EQ(backend.GrabCount(), 1u);

    hotKey.SetKey("Tab");  // Shift+Tab is allowed; Alt+Tab would not be
    EXPECT_NE(hotKey.GetHotKeyId(), 0);
    // The key stays Tab, so this change forms the illegal Alt+Tab. The Shift+Tab grab is released
    // all the same, and the element ends up holding nothing.
    hotKey.SetModifier("alt");
    EXPECT_EQ(hotKey.GetHotKeyId(), 0);
    EXPECT_EQ(backend.GrabCount(), 0u);
}

TEST_F(ZebObjHotKeyTest, ElementsShareOneCombinationUntilTheLastLetsGo) {
    auto first = std::make_unique<ZebObjHotKey>();
    auto second = std::make_unique<ZebObjHotKey>();
    first->Set("control", "k");
    second->Set("Control", "K");  // the same entry: texts match without case
    EXPECT_EQ(first->GetHotKeyId(), second->GetHotKeyId());
    EXPECT_EQ(backend.GrabCount(), 1u);

    // Moving away must not take the combination from the element still holding it.
    second->SetKey("j");
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kK), first->GetHotKeyId());
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kJ), second->GetHotKeyId());
    EXPECT_NE(first->GetHotKeyId(), second->GetHotKeyId());

    first.reset();
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kK), 0);
    second.reset();
    EXPECT_EQ(backend.GrabCount(), 0u);
}

}  // namespace
