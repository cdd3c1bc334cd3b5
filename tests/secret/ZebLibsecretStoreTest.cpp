/*
 * Exercises the libsecret store against a real keyring daemon on a private bus, both directly and
 * through saving and loading widget preferences. The fixture starts the bus alone; a test calls
 * StartKeyring when it wants the service, which lets others cover its absence, its late arrival,
 * its loss and its restart. Preference tests install the store globally and compare what reaches
 * the keyring with what stays in the registry.
 */
#include "platform/secret/ZebLibsecretStore.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "SecretServiceHost.h"
#include "core/ZebPreferences.h"
#include "core/ZebRegistry.h"
#include "core/ZebWidgetRuntime.h"
#include "platform/registry/RegistryStore.h"

// Each case starts its own bus (and keyring) and leaves no connection to it behind, and its widget
// key starts and ends empty, so the cases may share one process.
namespace {

// The last part has to match the widget name the tests give their runtime, or Stored would look
// under the wrong key.
constexpr const char* kWidgetKey = "Software\\Tessivar\\Quillomatics\\Widgets\\Clock";

class ZebLibsecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::CurrentUser().DeleteTree(kWidgetKey);
        const std::string missing = SecretServiceHost::MissingPrograms();
        // Skipping here keeps the test body from running, but TearDown still runs and has to cope
        // with a host that was not started.
        if (!missing.empty()) GTEST_SKIP() << "no private Secret Service: " << missing;
        ASSERT_TRUE(host.StartBus()) << host.Error();
        host.UseBus();
    }
    void TearDown() override {
        // The global setting was given a raw pointer, so it is cleared before the store is
        // destroyed.
        ZebSetSecretStore(nullptr);
        store.reset();
        RegistryStore::CurrentUser().DeleteTree(kWidgetKey);
    }

    // A failed assertion returns from this helper only, and the calling test goes on.
    void StartKeyring() { ASSERT_TRUE(host.StartKeyring()) << host.Error(); }

    // The runtime's preferences take ownership; the returned pointer is for changing and reading
    // the value later in the test.
    ZebPreference* AddSecure(ZebWidgetRuntime& runtime, const char* name, const char* value) {
        auto preference = std::make_unique<ZebPreference>();
        preference->SetValue(QZString(value));
        preference->SetSecure(true);
        return runtime.GetPreferences().AddNamedPreference(QZString(name), std::move(preference));
    }

    static std::optional<RegistryValue> Stored(const char* name) {
        return RegistryStore::CurrentUser().QueryValue(kWidgetKey, name);
    }

    // Declared before the store and so destroyed after it: the bus outlives its user.
    SecretServiceHost host;
    std::unique_ptr<ZebLibsecretStore> store = std::make_unique<ZebLibsecretStore>();
};

TEST_F(ZebLibsecretStoreTest, SecretsAreItemsNamedByEngineWidgetAndPreference) {
    StartKeyring();
    ASSERT_TRUE(store->IsAvailable()) << store->GetLastError();
    const ZebSecretName password{"Clock", "password"};
    const char* label = "Quillomatics preference 'password' of widget 'Clock'";
    // The two bytes after the space are one UTF-8 character, which has to come back unchanged.
    ASSERT_EQ(store->Store(password, label, "s3cret \xC3\xBC"), ZebSecretStatus::kOk)
        << store->GetLastError();
    // The same preference name under another widget must be a separate item. The lookup of "w"
    // further down shows that replacing Clock's secret did not touch it.
    ASSERT_EQ(store->Store({"Weather", "password"}, "other", "w"), ZebSecretStatus::kOk);

    std::string secret;
    EXPECT_EQ(store->Lookup(password, secret), ZebSecretStatus::kOk);
    EXPECT_EQ(secret, "s3cret \xC3\xBC");
    EXPECT_EQ(store->Lookup({"Clock", "token"}, secret), ZebSecretStatus::kNotFound);
    ASSERT_EQ(store->Store(password, label, ""), ZebSecretStatus::kOk);  // replaces, adds nothing
    // An empty secret is still a stored one: kOk with an empty string, unlike the kNotFound for
    // the token above.
    EXPECT_EQ(store->Lookup(password, secret), ZebSecretStatus::kOk);
    EXPECT_EQ(secret, "");
    EXPECT_EQ(store->Lookup({"Weather", "password"}, secret), ZebSecretStatus::kOk);
    EXPECT_EQ(secret, "w");

    // What a keyring manager shows: one item per widget and preference, with a readable label and
    // the engine named, in the default (login) collection.
    GError* error = nullptr;
    GHashTable* query = g_hash_table_new(g_str_hash, g_str_equal);
    // The table has no free functions and does not change its keys or values, so string literals
    // will do.
    g_hash_table_insert(query, const_cast<gchar*>("engine"), const_cast<gchar*>("Quillomatics"));
    GList* items = secret_service_search_sync(nullptr, nullptr, query, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(query);
    ASSERT_EQ(error, nullptr) << error->message;
    // Three successful stores leave two items, because the second one for Clock replaced the
    // first.
    ASSERT_EQ(g_list_length(items), 2u);
    bool sawClock = false;
    for (GList* it = items; it != nullptr; it = it->next) {
        SecretItem* item = SECRET_ITEM(it->data);
        // The attributes arrive with a reference of their own and the label as a new string, so
        // both are released inside the loop.
        GHashTable* attributes = secret_item_get_attributes(item);
        const std::string widget = static_cast<const char*>(g_hash_table_lookup(attributes, "widget"));
        EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(attributes, "preference")), "password");
        EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(attributes, "xdg:schema")),
                     ZebLibsecretStore::kSchemaName);
        if (widget == "Clock") {
            sawClock = true;
            gchar* shown = secret_item_get_label(item);
            EXPECT_STREQ(shown, label);
            g_free(shown);
        }
        g_hash_table_unref(attributes);
    }
    EXPECT_TRUE(sawClock);
    g_list_free_full(items, g_object_unref);
}

TEST_F(ZebLibsecretStoreTest, SecurePreferencesRoundTripThroughTheKeyringAndLeaveNoRegistryCopy) {
    StartKeyring();
    ASSERT_TRUE(store->IsAvailable()) << store->GetLastError();
    ZebSetSecretStore(store.get());
    ZebWidgetRuntime runtime;
    runtime.SetWidgetName(QZString("Clock"));
    ZebPreference* password = AddSecure(runtime, "password", "s3cret");
    ZebPreference* pin = AddSecure(runtime, "pin", "");
    // The pin is saved empty, so loading has to fall back to this default.
    pin->SetDefaultValue(QZString("0000"));

    ZebSavePreferences(runtime);
    EXPECT_FALSE(Stored("password"));
    EXPECT_FALSE(Stored("pin"));
    // Cleared so that the value seen after loading can only come from the store, not from memory.
    password->SetValue(QZString());
    ZebLoadPreferences(runtime);
    EXPECT_EQ(password->GetValue().ToStdString(), "s3cret");
    EXPECT_EQ(pin->GetValue().ToStdString(), "0000");

    std::string secret;
    ASSERT_EQ(store->Lookup({"Clock", "password"}, secret), ZebSecretStatus::kOk);
    EXPECT_EQ(secret, "s3cret");
}

TEST_F(ZebLibsecretStoreTest, ValuesSavedWithoutTheServiceMoveIntoItWhenItRuns) {
    ZebSetSecretStore(store.get());
    ZebWidgetRuntime runtime;
    runtime.SetWidgetName(QZString("Clock"));
    ZebPreference* password = AddSecure(runtime, "password", "offline s3cret");

    // A bus but no Secret Service on it: the scrambled registry form is the fallback.
    EXPECT_FALSE(store->IsAvailable());
    EXPECT_FALSE(store->GetLastError().empty());
    ZebSavePreferences(runtime);
    ASSERT_TRUE(Stored("password"));
    // The value is kept as binary data, not as a readable string.
    EXPECT_EQ(Stored("password")->type, kRegBinary);

    // The service appears while the same store object is in use, so its earlier failure must not
    // stick.
    StartKeyring();
    password->SetValue(QZString());
    ZebLoadPreferences(runtime);
    EXPECT_EQ(password->GetValue().ToStdString(), "offline s3cret");
    // Loading moved the secret: the registry copy is gone and the lookup below finds it in the
    // keyring.
    EXPECT_FALSE(Stored("password"));
    std::string secret;
    ASSERT_EQ(store->Lookup({"Clock", "password"}, secret), ZebSecretStatus::kOk);
    EXPECT_EQ(secret, "offline s3cret");
}

TEST_F(ZebLibsecretStoreTest, AServiceOrBusThatGoesAwayLeavesTheProcessRunningAndReportsIt) {
    StartKeyring();
    ASSERT_TRUE(store->IsAvailable());
    host.StopKeyring();
    std::string secret;
    // Any status but kOk will do here; the test does not fix which failure is reported.
    EXPECT_NE(store->Lookup({"Clock", "password"}, secret), ZebSecretStatus::kOk);
    EXPECT_NE(store->Store({"Clock", "password"}, "l", "v"), ZebSecretStatus::kOk);
    EXPECT_FALSE(store->GetLastError().empty());

    host.StopBus();
    // Both calls together must fail within 5 seconds, so a dead bus may not leave the caller
    // waiting for long timeouts.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(store->IsAvailable());
    EXPECT_NE(store->Store({"Clock", "password"}, "l", "v"), ZebSecretStatus::kOk);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(ZebLibsecretStoreTest, AKeyringThatRestartsIsUsedAgainWhicheverCallComesFirst) {
    StartKeyring();
    ASSERT_TRUE(store->IsAvailable()) << store->GetLastError();
    ASSERT_EQ(store->Store({"Clock", "password"}, "l", "v1"), ZebSecretStatus::kOk) << store->GetLastError();

    // The new daemon knows nothing of the old one's session: a store must not go on using it.
    host.StopKeyring();
    // The host keeps its folder across the restart, so the new daemon opens the same keyring with
    // the items already saved.
    StartKeyring();
    ASSERT_TRUE(store->IsAvailable()) << store->GetLastError();
    EXPECT_EQ(store->Store({"Clock", "password"}, "l", "v2"), ZebSecretStatus::kOk) << store->GetLastError();

    // Nor must a lookup go on asking the daemon that ended.
    host.StopKeyring();
    StartKeyring();
    std::string secret;
    // This time no IsAvailable call comes first, so the lookup itself has to notice the new
    // daemon. Reading "v2" also shows that the second store replaced "v1" and outlived the daemon
    // that took it.
    EXPECT_EQ(store->Lookup({"Clock", "password"}, secret), ZebSecretStatus::kOk) << store->GetLastError();
    EXPECT_EQ(secret, "v2");
}

// Uses no fixture, since that would start a bus.
TEST(ZebLibsecretStoreNoBusTest, WithoutASessionBusTheStoreIsUnavailable) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillomatics-test-bus", 1);
    // Starting a session bus on demand relies on an X display, so removing it closes that way too.
    unsetenv("DISPLAY");
    ZebLibsecretStore store;
    EXPECT_FALSE(store.IsAvailable());
    EXPECT_NE(store.GetLastError().find("no session bus"), std::string::npos) << store.GetLastError();
    std::string secret;
    EXPECT_EQ(store.Lookup({"Clock", "password"}, secret), ZebSecretStatus::kUnavailable);
}

}  // namespace
