/*
 * Checks where preference values go when a widget saves and loads them: plain ones to the
 * registry, secure ones to the secret service or, failing that, scrambled to the registry. The
 * fixture works on one widget key and reads or writes raw registry values beside the runtime, so
 * stored bytes can be compared with what loading returns. Tests with a fake secret store also
 * steer its availability and refusals and count its calls. One test forks a process and kills it
 * during saves to check that a save is all or nothing. The last two cover the debug window
 * rectangle and the window preferences, which travel through the same save and load.
 */
#include "core/ZebPreferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ElementTestSupport.h"
#include "RuntimeTestSupport.h"
#include "core/ZebRegistry.h"
#include "core/ZebScramble.h"
#include "core/ZebWidgetRuntime.h"
#include "platform/registry/RegistryStore.h"

namespace {

using runtime_test::FakeSecretStore;

// This path must name the same key as the widget name "Clock" and the "Widgets\\Clock\\" prefix
// used further down. If one changes alone, the helpers look at a different key than the runtime.
constexpr const char* kWidgetKey = "Software\\Tessivar\\Quillomatics\\Widgets\\Clock";

class ZebPreferencesTest : public runtime_test::RuntimeTest {
protected:
    // The widget's key starts and ends empty, so no case sees another's values.
    ZebPreferencesTest() {
        RegistryStore::CurrentUser().DeleteTree(kWidgetKey);
        runtime.SetWidgetName(QZString("Clock"));
    }
    ~ZebPreferencesTest() override { RegistryStore::CurrentUser().DeleteTree(kWidgetKey); }

    // The runtime's set takes ownership, so the returned pointer is for adjusting the held
    // preference and must not be deleted.
    ZebPreference* Add(const char* name, const char* value, const char* defaultValue, bool secure = false) {
        auto preference = std::make_unique<ZebPreference>();
        preference->SetValue(QZString(value));
        preference->SetDefaultValue(QZString(defaultValue));
        preference->SetSecure(secure);
        return runtime.GetPreferences().AddNamedPreference(QZString(name), std::move(preference));
    }

    std::string Value(const char* name) const {
        const ZebPreference* preference = runtime.GetPreferences().FindPreference(QZString(name));
        // The placeholder keeps a missing preference distinct from one whose value is empty.
        return preference ? preference->GetValue().ToStdString() : "(none)";
    }

    // Saves, spoils every value, then loads again.
    void SaveAndLoad() {
        ZebSavePreferences(runtime);
        for (int i = 0; i < runtime.GetPreferences().GetPreferenceCount(); ++i) {
            // A value that loading failed to touch would still read "spoiled", so a match
            // afterwards must have come from storage or from the default.
            runtime.GetPreferences().GetPreference(i)->SetValue(QZString("spoiled"));
        }
        ZebLoadPreferences(runtime);
    }

    // Reads the store directly, without the conversion and fallback of loading. An empty result
    // means that no such value exists.
    static std::optional<RegistryValue> Stored(const char* name) {
        return RegistryStore::CurrentUser().QueryValue(kWidgetKey, name);
    }

    // Writes each unit low byte first, so "a" becomes 61 00 and U+00FC becomes FC 00. No
    // terminator is added; callers storing a string value append the zero unit themselves.
    static std::vector<std::uint8_t> Utf16Le(const std::u16string& units) {
        std::vector<std::uint8_t> bytes;
        for (char16_t unit : units) {
            bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        return bytes;
    }

    // Stores the units scrambled, as a build without a Secret Service does.
    static void WriteScrambled(const char* name, const std::vector<std::uint8_t>& plain) {
        std::unique_ptr<std::uint8_t[]> scrambled;
        // Scrambling keeps the length, so the plain size also serves as the size of the scrambled
        // buffer.
        ZebScrambleBytes(plain.data(), scrambled, static_cast<int>(plain.size()));
        ZebRegWriteBinary(QZString("Widgets\\Clock\\") + name, scrambled.get(),
                          static_cast<int>(plain.size()));
    }

    static void WriteRaw(const char* name, std::uint32_t type, const std::vector<std::uint8_t>& bytes) {
        // A failed assertion leaves only this helper; the calling test goes on and records the
        // failure.
        ASSERT_TRUE(RegistryStore::CurrentUser().SetValue(kWidgetKey, name, type, bytes));
    }

    ZebWidgetRuntime runtime;
};

// The fake store keys both its secrets and its labels by widget name and preference name.
std::pair<std::string, std::string> Secret(const char* preference) { return {"Clock", preference}; }

// Searches ordinary lines and errors alike, so a secret that leaks into either one is found.
bool AnyLineContains(const elements_test::LogCapture& log, const std::string& text) {
    for (const std::vector<std::string>* lines : {&log.lines, &log.errors}) {
        for (const std::string& line : *lines) {
            if (line.find(text) != std::string::npos) return true;
        }
    }
    return false;
}

TEST_F(ZebPreferencesTest, RoundTripsWithoutASecretService) {
    elements_test::LogCapture log;
    Add("colour", "red", "blue");
    Add("empty", "", "fallback");
    Add("password", "s3cret \xC3\xBC", "", true);
    // Both empty preferences have a default, because an empty value is saved as a marker that
    // loads as the default.
    Add("emptySecret", "", "pin", true);
    ZebPreference* transient = Add("transient", "now", "later");
    transient->SetNotSaved(true);

    SaveAndLoad();

    EXPECT_EQ(Value("colour"), "red");
    EXPECT_EQ(Value("empty"), "fallback");
    EXPECT_EQ(Value("password"), "s3cret \xC3\xBC");
    EXPECT_EQ(Value("emptySecret"), "pin");
    EXPECT_EQ(Value("transient"), "later");

    EXPECT_EQ(Stored("colour")->type, kRegSz);
    // The marker for an empty value is an escape character and a semicolon, followed by the
    // string's terminator.
    EXPECT_EQ(Stored("empty")->data, Utf16Le(std::u16string(u"\x1b;") + u'\0'));
    EXPECT_FALSE(Stored("transient"));
    // The secure value is kept scrambled: two bytes a unit, none of them the plain units.
    const std::optional<RegistryValue> secret = Stored("password");
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->type, kRegBinary);
    const std::vector<std::uint8_t> plain = Utf16Le(u"s3cret \u00FC");
    // The text is 8 UTF-16 units, so 16 bytes are expected. The equal size also shows that no
    // terminator is stored with a secure value.
    EXPECT_EQ(secret->data.size(), plain.size());
    EXPECT_NE(secret->data, plain);
    // The two marker units take 4 bytes, scrambled and without a terminator.
    EXPECT_EQ(Stored("emptySecret")->data.size(), 4u);

    EXPECT_TRUE(AnyLineContains(log, "stored scrambled in the registry"));
    EXPECT_FALSE(AnyLineContains(log, "s3cret"));
}

TEST_F(ZebPreferencesTest, LegacyAndDamagedStoredValues) {
    Add("wasPlain", "", "d1", true);
    Add("loneSurrogate", "", "d2", true);
    Add("oddLength", "", "d3", true);
    Add("badText", "", "d4");
    Add("missingSecret", "", "d5", true);
    Add("emptyBinary", "", "d6", true);
    // A secure preference may find an unscrambled string in the registry, and it is loaded as it
    // stands.
    WriteRaw("wasPlain", kRegSz, Utf16Le(std::u16string(u"old plain") + u'\0'));
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape. A high surrogate without its partner is not valid text, so the default is loaded.
    WriteScrambled("loneSurrogate", Utf16Le(u"a\xD800"
                                            u"b"));
    std::vector<std::uint8_t> odd = Utf16Le(u"ab");
    // Five bytes hold two whole units and one stray byte; the stray is ignored and "ab" remains.
    odd.push_back(0x41);
    WriteScrambled("oddLength", odd);
    WriteRaw("badText", kRegSz, Utf16Le(std::u16string(u"x\xDC00y") + u'\0'));
    // A binary value of no bytes exists and loads as an empty text, unlike a missing one, which
    // gives the default.
    WriteRaw("emptyBinary", kRegBinary, {});

    ZebLoadPreferences(runtime);

    EXPECT_EQ(Value("wasPlain"), "old plain");
    EXPECT_EQ(Value("loneSurrogate"), "d2");
    EXPECT_EQ(Value("oddLength"), "ab");
    EXPECT_EQ(Value("badText"), "d4");
    EXPECT_EQ(Value("missingSecret"), "d5");
    EXPECT_EQ(Value("emptyBinary"), "");
}

TEST_F(ZebPreferencesTest, SecureValuesLiveInTheSecretServiceOnly) {
    FakeSecretStore store;
    elements_test::LogCapture log;
    Add("colour", "red", "");
    Add("password", "s3cret", "", true);
    Add("pin", "", "0000", true);

    SaveAndLoad();

    EXPECT_EQ(Value("password"), "s3cret");
    EXPECT_EQ(Value("pin"), "0000");
    EXPECT_EQ(Value("colour"), "red");
    EXPECT_EQ(store.secrets[Secret("password")], "s3cret");
    EXPECT_EQ(store.labels[Secret("password")], "Quillomatics preference 'password' of widget 'Clock'");
    // With the secret service working, the registry keeps no trace of a secure value, not even the
    // marker for the empty "pin".
    EXPECT_FALSE(Stored("password"));
    EXPECT_FALSE(Stored("pin"));
    EXPECT_TRUE(Stored("colour"));
    EXPECT_EQ(store.probes, 2);  // once for the save, once for the load

    // Saving unchanged values does not write them again; a changed one replaces the stored one.
    ZebSavePreferences(runtime);  // "pin" came back as its default, which is now saved
    EXPECT_EQ(store.secrets[Secret("pin")], "0000");
    // The count is taken after "pin" has been written, so the next save has nothing new and must
    // leave it unchanged.
    const int stores = store.stores;
    ZebSavePreferences(runtime);
    EXPECT_EQ(store.stores, stores);
    runtime.GetPreferences().FindPreference(QZString("password"))->SetValue(QZString("n3w"));
    ZebSavePreferences(runtime);
    EXPECT_EQ(store.secrets[Secret("password")], "n3w");
    EXPECT_FALSE(AnyLineContains(log, "s3cret"));
    EXPECT_FALSE(AnyLineContains(log, "n3w"));
}

TEST_F(ZebPreferencesTest, AWidgetWithoutSecureValuesNeverAsksTheSecretService) {
    FakeSecretStore store;
    Add("colour", "red", "");
    SaveAndLoad();
    // Even a probe may disturb the user or cost time, so a widget with plain values alone must
    // cause none.
    EXPECT_EQ(store.probes, 0);
}

TEST_F(ZebPreferencesTest, RegistryValuesAreNewerAndMoveToTheSecretService) {
    FakeSecretStore store;
    Add("password", "", "", true);
    Add("legacy", "", "", true);
    // Both places now hold a "password", and the registry's copy has to win because it is written
    // when the service cannot be used.
    store.secrets[Secret("password")] = "older";
    WriteScrambled("password", Utf16Le(u"written while offline"));
    WriteRaw("legacy", kRegSz, Utf16Le(std::u16string(u"plain") + u'\0'));

    ZebLoadPreferences(runtime);

    EXPECT_EQ(Value("password"), "written while offline");
    EXPECT_EQ(Value("legacy"), "plain");
    // Loading itself performs the move: it stores the value in the secret service and then removes
    // the registry's copy.
    EXPECT_EQ(store.secrets[Secret("password")], "written while offline");
    EXPECT_EQ(store.secrets[Secret("legacy")], "plain");
    EXPECT_FALSE(Stored("password"));
    EXPECT_FALSE(Stored("legacy"));

    // A move that fails keeps the registry's copy.
    store.failStores = true;
    WriteScrambled("password", Utf16Le(u"again offline"));
    ZebLoadPreferences(runtime);
    // The registry value is still the one loaded, although the secret service holds an earlier
    // password, and it stays for a later attempt.
    EXPECT_EQ(Value("password"), "again offline");
    EXPECT_TRUE(Stored("password"));
}

TEST_F(ZebPreferencesTest, AValueTheSecretServiceCouldNotGiveIsNotOverwrittenByItsStandIn) {
    FakeSecretStore store;
    Add("password", "", "default", true);
    Add("token", "", "", true);
    store.secrets[Secret("password")] = "real";
    store.secrets[Secret("token")] = "t0ken";
    store.available = false;  // the keyring is not running yet

    ZebLoadPreferences(runtime);
    EXPECT_EQ(Value("password"), "default");
    runtime.GetPreferences().FindPreference(QZString("token"))->SetValue(QZString("changed"));
    ZebSavePreferences(runtime);
    EXPECT_FALSE(Stored("password"));  // the stand-in is not saved anywhere
    EXPECT_TRUE(Stored("token"));      // a value the user set is

    store.available = true;
    // "password" has no registry copy and comes from the secret service. "token" was saved to the
    // registry in the meantime, so "changed" wins over "t0ken".
    ZebLoadPreferences(runtime);
    EXPECT_EQ(Value("password"), "real");
    EXPECT_EQ(Value("token"), "changed");
    ZebSavePreferences(runtime);
    EXPECT_EQ(store.secrets[Secret("password")], "real");
    EXPECT_EQ(store.secrets[Secret("token")], "changed");
}

TEST_F(ZebPreferencesTest, ARefusingSecretServiceFallsBackToTheScrambledForm) {
    FakeSecretStore store;
    store.failStores = true;
    elements_test::LogCapture log;
    Add("password", "s3cret", "", true);
    Add("token", "t0ken", "", true);

    SaveAndLoad();

    EXPECT_EQ(Value("password"), "s3cret");
    EXPECT_EQ(Value("token"), "t0ken");
    EXPECT_EQ(Stored("password")->type, kRegBinary);
    int fallbackLines = 0;
    for (const std::string& line : log.lines) {
        if (line.find("stored scrambled") != std::string::npos) {
            ++fallbackLines;
            EXPECT_NE(line.find("the keyring refused"), std::string::npos) << line;
        }
    }
    // Two secure values fall back during the save, yet the reason is logged once and not for each
    // value.
    EXPECT_EQ(fallbackLines, 1);
    EXPECT_FALSE(AnyLineContains(log, "s3cret"));
    EXPECT_FALSE(AnyLineContains(log, "t0ken"));
}

TEST_F(ZebPreferencesTest, AProcessKilledWhileSavingLeavesTheOldSetOrTheNewOne) {
    constexpr int kValues = 50;
    // A full set of round 0 is saved before the first fork, so a kill at any moment finds a
    // complete earlier set.
    for (int i = 0; i < kValues; ++i) Add(("p" + std::to_string(i)).c_str(), "round 0", "");
    ZebSavePreferences(runtime);
    // The round every stored value belongs to (-1 for a value of no round).
    const auto storedRounds = [] {
        std::set<int> rounds;
        for (int i = 0; i < kValues; ++i) {
            QZString text;
            ZebRegReadString(QZString(("Widgets\\Clock\\p" + std::to_string(i)).c_str()), text, QZString());
            const std::string value = text.ToStdString();
            // The number starts after the 6 characters of "round ", so "round 12" gives 12. A
            // missing value reads as empty text and counts as -1, which makes a lost value show up
            // as a second round.
            rounds.insert(value.rfind("round ", 0) == 0 ? std::atoi(value.c_str() + 6) : -1);
        }
        return rounds;
    };

    int killedInsideAWrite = 0;
    // Where a kill lands is a matter of timing, so the test tries up to 30 times and stops early
    // once three have hit a write.
    for (int attempt = 0; attempt < 30 && killedInsideAWrite < 3; ++attempt) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // Saves new values over and over; reports each round once its save has returned.
            ::close(pipeFds[0]);
            // The loop has no normal end, so the child never returns into the test framework. It
            // changes its own copy of the runtime; only the registry is shared with the parent.
            for (int round = 1;; ++round) {
                const QZString text(("round " + std::to_string(round)).c_str());
                for (int i = 0; i < kValues; ++i) runtime.GetPreferences().GetPreference(i)->SetValue(text);
                ZebSavePreferences(runtime);
                if (::write(pipeFds[1], &round, sizeof round) != sizeof round) ::_exit(1);
            }
        }
        ASSERT_GT(child, 0);
        ::close(pipeFds[1]);
        int reported = 0;
        int round = 0;
        // Waits for 2, 3 or 4 finished saves, depending on the attempt, so that the kill falls
        // into a running series of saves. A child that dies early ends the loop through end of
        // file.
        while (reported < 2 + attempt % 3 && ::read(pipeFds[0], &round, sizeof round) == sizeof round)
            ++reported;
        // The delay moves the kill across the save cycle: 0 microseconds for attempt 0, 337 for
        // attempt 1, and 185 for attempt 5, since 1685 wraps at 1500.
        std::this_thread::sleep_for(std::chrono::microseconds((attempt * 337) % 1500));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that left by itself, for example after a failed pipe write, would make the
        // attempt meaningless.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // Reads the reports still waiting in the pipe, so that round ends as the last save known
        // to have returned. The loop can end only because the parent closed its own write end and
        // the child is dead.
        while (::read(pipeFds[0], &round, sizeof round) == sizeof round) {}
        ::close(pipeFds[0]);
        // A writer killed inside its write leaves the shared change counter odd.
        if (!RegistryStore::CurrentUser().ChangeToken()) ++killedInsideAWrite;

        const std::set<int> rounds = storedRounds();
        // More than one round among the values would mean that a save was applied in part.
        ASSERT_EQ(rounds.size(), 1u) << "attempt " << attempt << ": values of " << rounds.size() << " saves";
        // The stored round may be newer than the reported one, because the child can be killed
        // between finishing a save and reporting it. After a report of 5, a stored 6 is fine but a
        // 4 is not.
        EXPECT_GE(*rounds.begin(), round) << "attempt " << attempt << ": a save that returned was lost";
    }
    // Without a kill inside a write the checks above would pass without having tested the hard
    // case.
    EXPECT_GT(killedInsideAWrite, 0) << "no kill landed inside a save";
}

TEST_F(ZebPreferencesTest, TheDebugWindowRectangle) {
    runtime_test::FakeDebugWindowHost host;
    ZebSavePreferences(runtime);
    ZebLoadPreferences(runtime);
    ASSERT_EQ(host.saved.size(), 1u);
    // Saving takes the rectangle from the host, and loading hands the stored one back to it.
    EXPECT_EQ(host.saved[0], host.current);
    EXPECT_EQ(Stored("DebugWindowRect")->type, kRegBinary);

    // Not remembered: not even asked for.
    ASSERT_TRUE(RegistryStore::CurrentUser().DeleteValue(kWidgetKey, "DebugWindowRect"));
    ASSERT_TRUE(runtime.SetWidgetOption(QZString(ZebWidgetRuntime::kOptionDontRememberWindowPosition), true));
    const int asked = host.asked;
    ZebSavePreferences(runtime);
    EXPECT_EQ(host.asked, asked);
    ZebLoadPreferences(runtime);
    EXPECT_EQ(host.saved.size(), 1u);  // no rectangle stored: nothing handed over
}

TEST_F(ZebPreferencesTest, WindowPreferencesReachEveryWindowWhateverItsName) {
    auto oddWindow = std::make_unique<runtime_test::FakeWindow>();
    auto reservedWindow = std::make_unique<runtime_test::FakeWindow>();
    // The raw pointers are taken before the windows are moved into the runtime, which owns them
    // from then on.
    runtime_test::FakeWindow* odd = oddWindow.get();
    runtime_test::FakeWindow* reserved = reservedWindow.get();
    // Neither name works as a plain script identifier: one holds a hyphen, the other is a
    // JavaScript keyword.
    runtime.RegisterWindow(QZString("my-window"), std::move(oddWindow));
    runtime.RegisterWindow(QZString("default"), std::move(reservedWindow));
    ZebApplyWindowPreferences(runtime);  // no window preferences yet: nothing changes
    EXPECT_EQ(odd->levelName, "");
    EXPECT_EQ(odd->GetOpacity(), 255);

    // Each value differs from its default, so the checks below cannot pass on defaults alone.
    Add(kZebPrefWindowLevel, "topMost", "normal");
    Add(kZebPrefWindowOpacity, "128", "255");
    Add(kZebPrefLockWindowPosition, "1", "0");
    // No separate apply call follows, so loading itself must pass the window preferences on to the
    // windows.
    SaveAndLoad();

    for (const runtime_test::FakeWindow* window : {odd, reserved}) {
        EXPECT_EQ(window->levelName, "topMost");
        EXPECT_EQ(window->GetOpacity(), 128);
        EXPECT_TRUE(window->locked);
    }
}

}  // namespace
