// The shared hot-key registry over the in-memory backend.
#include "core/ZebHotKeyRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZebLogContext.h"
#include "core/ZebLogSink.h"
#include "tests/core/FakeHotKeyBackend.h"

namespace {

// The codes under which the backend is expected to hold the texts "k" and "j"; they equal the
// ASCII codes of the capital letters.
constexpr std::uint32_t kK = 0x4B;
constexpr std::uint32_t kJ = 0x4A;

// Verbose level, keeping the error and info lines.
class LogLines final : public ZebLogSink, public ZebLogContext {
public:
    LogLines() {
        ZebSetLogContext(this);
        ZebSetLogSink(this);
    }
    // Both registrations go back to null, not to an earlier object, so two of these should not be
    // alive at once.
    ~LogLines() override {
        ZebSetLogSink(nullptr);
        ZebSetLogContext(nullptr);
    }
    int GetDebugLevel() const noexcept override { return 4; }
    QZString GetWidgetName() const override { return QZString(); }
    void Print(const CStringW&) override {}
    void PrintTimed(const CStringW&) override {}
    void PrintError(const CStringW& text) override { errors.push_back(QZString(text).ToStdString()); }
    void PrintScriptError(const CStringW&, const CStringW&, const CStringW&, int) override {}
    void PrintScriptWarning(const CStringW&, const CStringW&, const CStringW&) override {}
    void PrintInfo(const CStringW& text) override { infos.push_back(QZString(text).ToStdString()); }
    void ShowWindow() override {}

    std::vector<std::string> errors;
    std::vector<std::string> infos;
};

class ZebHotKeyRegistryTest : public ::testing::Test {
protected:
    // The id is the one the caller holds already, or 0 for none. The result is the id to keep from
    // now on, with 0 meaning that nothing is held.
    int Register(const char* modifiers, const char* key, int id = 0) {
        return registry.Register(QZString(modifiers), QZString(key), id);
    }
    void Unregister(const char* modifiers, const char* key) {
        registry.Unregister(QZString(modifiers), QZString(key));
    }
    // Find gives null for an absent entry, which is reported here as a count of 0.
    int RefCount(const char* modifiers, const char* key) {
        const auto* entry = registry.Find(QZString(modifiers), QZString(key));
        return entry ? entry->refCount : 0;
    }

    // The order of these members matters: the registry keeps a pointer to the backend, so it is
    // built after it and destroyed before it, and the log is there throughout.
    LogLines log;
    FakeHotKeyBackend backend;
    ZebHotKeyRegistry registry{&backend};
};

TEST_F(ZebHotKeyRegistryTest, SameTextsShareOneSystemHotKeyByReferenceCount) {
    const int id = Register("control", "k");
    EXPECT_EQ(id, 2);  // the first id given out; 1 belongs to the manager's show-all key
    EXPECT_EQ(Register("Control", "K"), id);  // texts compare without case
    EXPECT_EQ(RefCount("control", "k"), 2);
    EXPECT_EQ(backend.registerCalls, 1);
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kK), id);
    // Only the first registration is logged, in the spelling it used; sharing the entry adds no
    // line.
    EXPECT_EQ(log.infos, std::vector<std::string>{"Registered hotkey: control+k"});

    // The count drops from 2 to 1, so the system hot key stays. The next call takes it to 0 and
    // releases the grab.
    Unregister("CONTROL", "k");
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kK), id);
    Unregister("control", "k");
    EXPECT_EQ(backend.GrabCount(), 0u);
    EXPECT_EQ(registry.GetCount(), 0u);
    Unregister("control", "k");  // absent: nothing
    // Of the three Unregister calls, only the one that dropped the last reference reached the
    // backend.
    EXPECT_EQ(backend.unregisterCalls, 1);
}

TEST_F(ZebHotKeyRegistryTest, IdsAreConsumedEvenWhenAnEntryIsShared) {
    EXPECT_EQ(Register("control", "k"), 2);
    EXPECT_EQ(Register("control", "k"), 2);  // takes id 3 from the counter and gives the entry's 2
    EXPECT_EQ(Register("alt", "k"), 4);
}

TEST_F(ZebHotKeyRegistryTest, DifferentSpellingsOfOneCombinationAreDifferentEntries) {
    ASSERT_NE(Register("Control", "A"), 0);
    // 'Ctrl+A' is another entry, and the backend holds the combination already.
    EXPECT_EQ(Register("Ctrl", "A"), 0);
    EXPECT_EQ(log.errors, std::vector<std::string>{"Cant register hot key, err 1409"});
    // The refused spelling leaves no entry behind.
    EXPECT_EQ(registry.GetCount(), 1u);
}

TEST_F(ZebHotKeyRegistryTest, CombinationsTheDesktopKeepsAreRefusedExactly) {
    struct Case {
        const char* modifiers;
        const char* key;
        bool refused;
    };
    // A refusal needs the exact set of modifiers: alt with Tab is refused, yet adding shift lets
    // it through. Key and modifier texts are again taken without regard to case.
    const Case cases[] = {
        {"alt", "Tab", true},
        {"control", "tab", true},
        {"control+alt", "ForwardDelete", true},
        {"control+shift", "Tab", false},
        {"alt+shift", "Tab", false},
        {"control+alt+shift", "ForwardDelete", false},
        {"control", "ForwardDelete", false},
    };
    for (const Case& c : cases) {
        log.errors.clear();
        const int id = Register(c.modifiers, c.key);
        EXPECT_EQ(id == 0, c.refused) << c.modifiers << "+" << c.key;
        if (c.refused) {
            EXPECT_EQ(log.errors, std::vector<std::string>{"Cant register hot key (illegal combo)"});
        }
    }
    // Three of the seven cases are refused before the backend is asked, which leaves four calls.
    EXPECT_EQ(backend.registerCalls, 4);
}

TEST_F(ZebHotKeyRegistryTest, ReRegisteringOnesOwnCombinationAddsNoReference) {
    const int id = Register("control", "k");
    // Passing the id already held for the same combination changes nothing. Were a reference
    // added, the single Unregister below would leave the key grabbed.
    EXPECT_EQ(Register("control", "k", id), id);
    EXPECT_EQ(RefCount("control", "k"), 1);
    Unregister("control", "k");
    EXPECT_EQ(backend.GrabCount(), 0u);
}

TEST_F(ZebHotKeyRegistryTest, ChangingTheCombinationReleasesTheOldOne) {
    const int id = Register("control", "k");
    // Handing in the old id gives up control+k as part of the change. The test asks only for a
    // nonzero result, so a caller must store what it gets back and not assume that its id stays
    // the same.
    const int changed = Register("control", "j", id);
    ASSERT_NE(changed, 0);
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kK), 0);
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kJ), changed);
    EXPECT_EQ(registry.GetCount(), 1u);
}

TEST_F(ZebHotKeyRegistryTest, ChangingASharedCombinationLeavesItToTheOtherHolders) {
    const int shared = Register("control", "k");
    // Both holders have the same id, so the registry cannot tell them apart. A change made with
    // that id gives up one reference, taking the count from 2 to 1.
    ASSERT_EQ(Register("control", "k"), shared);
    const int moved = Register("control", "j", shared);
    // The other holder keeps control+k under the old id; the new combination needs an id of its own.
    EXPECT_EQ(RefCount("control", "k"), 1);
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kK), shared);
    EXPECT_NE(moved, shared);
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kJ), moved);
}

TEST_F(ZebHotKeyRegistryTest, ChangingToAnotherHoldersCombinationJoinsItWithoutTakingTheirReference) {
    const int a = Register("control", "k");
    const int b = Register("control", "j");
    // The caller moves to the existing entry and gets its id, raising that count from 1 to 2. Its
    // own control+j had a single reference, so that grab disappears.
    EXPECT_EQ(Register("control", "k", b), a);
    EXPECT_EQ(RefCount("control", "k"), 2);
    EXPECT_EQ(backend.IdOf(kZebHotKeyControl, kJ), 0);
}

TEST_F(ZebHotKeyRegistryTest, AFailedChangeStillReleasesTheOldCombination) {
    // The caller stores the 0 it gets back, so it must not be left holding anything.
    const int id = Register("control", "k");
    // This change fails on the registry's own refusal, before the backend is asked to register
    // anything.
    EXPECT_EQ(Register("alt", "tab", id), 0);
    EXPECT_EQ(backend.GrabCount(), 0u);

    const int again = Register("control", "k");
    // Here the combination is allowed but taken elsewhere, so the failure comes from the backend.
    // The old key must be released on this path as well.
    backend.HoldElsewhere(kZebHotKeyControl, kJ);
    EXPECT_EQ(Register("control", "j", again), 0);
    EXPECT_EQ(backend.GrabCount(), 0u);
    EXPECT_EQ(registry.GetCount(), 0u);
}

TEST_F(ZebHotKeyRegistryTest, BackendFailureIsLoggedWithItsErrorNumber) {
    // The error applies to one registration only, as the successful retry at the end shows.
    backend.nextError = 87;
    EXPECT_EQ(Register("control", "F8"), 0);
    EXPECT_EQ(log.errors, std::vector<std::string>{"Cant register hot key, err 87"});
    EXPECT_EQ(registry.GetCount(), 0u);
    EXPECT_NE(Register("control", "F8"), 0);  // the entry was not kept, so a retry registers
}

TEST(ZebHotKeyProcessTest, ProcessFunctionsUseTheInstalledBackendAndRefuseWithoutOne) {
    LogLines log;
    // This relies on no backend being installed when the test starts. The call then returns 0 and
    // logs an error, just as a refusal by a backend would.
    EXPECT_EQ(ZebRegisterHotKey(QZString("control"), QZString("F8"), 0), 0);
    EXPECT_EQ(log.errors, std::vector<std::string>{"Cant register hot key, err 50"});

    FakeHotKeyBackend backend;
    std::vector<int> pressed;
    // The handler holds a reference to pressed, so the vector has to exist whenever a key is
    // pressed.
    backend.SetPressHandler([&pressed](int id) { pressed.push_back(id); });
    ZebHotKeyBackend* previous = ZebSetHotKeyBackend(&backend);
    const int id = ZebRegisterHotKey(QZString("control"), QZString("F8"), 0);
    ASSERT_NE(id, 0);
    // 0x77 is the code the text "F8" was registered under. Only the press whose modifiers match
    // the grab reaches the handler.
    backend.Press(kZebHotKeyControl, 0x77);
    backend.Press(kZebHotKeyShift, 0x77);  // not grabbed
    EXPECT_EQ(pressed, std::vector<int>{id});
    ZebUnregisterHotKey(QZString("Control"), QZString("f8"));
    EXPECT_EQ(backend.GrabCount(), 0u);
    // The backend is a local object, so the earlier one must be put back before this scope ends;
    // otherwise later calls would reach a destroyed object.
    ZebSetHotKeyBackend(previous);
}

}  // namespace
