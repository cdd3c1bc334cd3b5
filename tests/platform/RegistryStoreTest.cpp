/*
 * Exercises the SQLite-backed registry store through its public calls. The fixture gives a test an
 * empty temporary folder and an empty list of warnings; the test opens one or more stores on paths
 * in that folder, writes, and reads back through the same store or another one. The log sink is
 * process-wide, so the fixture diverts it into a shared vector for the length of the test and puts
 * the earlier sink back afterwards. Later tests also rename, damage or block the files themselves
 * and check what the store then reads and where it keeps its data.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ZebCategoryLog.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A literal counts only up to its first NUL, because it is turned into a view by its C-string
// length. Data that must hold NUL bytes needs a braced list, as in the round-trip test.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The store's diagnostic lines, as the platform's log path hands them on.
std::vector<std::string> g_diagnostics;
// Passed as a plain function pointer, so it cannot capture the fixture; that is why the lines go
// to a global.
void CollectDiagnostic(const char* category, ZebCategoryLogLevel level, const char* text) {
    // The view compares the category's characters, not its address. Only warnings are kept, so
    // other levels cannot satisfy or upset the checks on the list.
    if (std::string_view(category) == "quillomatics.registry" && level == ZebCategoryLogLevel::Warning) {
        g_diagnostics.emplace_back(text);
    }
}

class RegistryStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // Installed before the test body opens a store, so warnings given while opening are caught
        // too.
        m_previousSink = ZebSetCategoryLogSink(CollectDiagnostic);
        g_diagnostics.clear();
        m_folder = qztest::MakeTempDir("registry");
        m_path = m_folder + "/registry.sqlite3";
    }
    // The stores are locals of the test body and are gone by now, so whatever they log while
    // closing still reaches the collector.
    void TearDown() override { ZebSetCategoryLogSink(m_previousSink); }

    std::string m_folder;
    std::string m_path;
    ZebCategoryLogSink m_previousSink = nullptr;
};

// The second write must land on the entry made by the first: its type and data win, while "Ärger"
// and "Color" keep the spelling they were created with. "Ä" against "ä" shows that folding goes
// beyond ASCII.
TEST_F(RegistryStoreTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    RegistryStore store(m_path);
    ASSERT_TRUE(store.SetValue("Software\\Tessivar\\Widgets\\Ärger", "Color", kRegSz, Bytes("a")));
    ASSERT_TRUE(store.SetValue("SOFTWARE\\tessivar\\WIDGETS\\äRGER", "cOLOR", kRegBinary, Bytes("b")));

    const auto value = store.QueryValue("software\\TESSIVAR\\widgets\\ÄRGER", "COLOR");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, (RegistryValue{kRegBinary, Bytes("b")}));
    // A single entry proves that "äRGER" did not become a sibling key.
    EXPECT_EQ(store.SubKeyNames("Software\\Tessivar\\Widgets"), std::vector<std::string>{"Ärger"});
    EXPECT_EQ(store.SubKeyNames(""), std::vector<std::string>{"Software"});
    const auto values = store.Values("Software\\Tessivar\\Widgets\\Ärger");
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ((*values)[0].name, "Color");

    // Only simple one-to-one case mappings fold: "ß" is not "SS".
    ASSERT_TRUE(store.SetValue("k", "straße", kRegSz, Bytes("1")));
    EXPECT_FALSE(store.QueryValue("k", "STRASSE"));
    EXPECT_TRUE(store.QueryValue("K", "STRAßE"));
}

TEST_F(RegistryStoreTest, ValuesComeBackWithTheirTypeAndExactBytes) {
    RegistryStore store(m_path);
    // Chosen for what a text-based store would lose: trailing NULs, empty data, bytes that are not
    // valid UTF-8, and a type number with no named constant.
    const std::vector<RegistryValue> cases = {
        {kRegSz, {'a', 0, 'b', 0, 0, 0}},
        {kRegDword, {0x77, 0, 0, 0}},
        {kRegBinary, {}},
        {kRegBinary, {0, 0, 0xFF, 0, 0x80}},
        {kRegMultiSz, {'x', 0, 0, 0, 0, 0}},
        {12345, Bytes("any type number is kept")},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "v" + std::to_string(i);
        ASSERT_TRUE(store.SetValue("Types", name, cases[i].type, cases[i].data));
        // An empty optional never equals a value, so a missing entry fails here as well. The case
        // without data must come back as a present value holding zero bytes.
        EXPECT_EQ(store.QueryValue("Types", name), cases[i]) << name;
    }
    // Rewriting replaces both type and data.
    ASSERT_TRUE(store.SetValue("Types", "v0", kRegDword, Bytes("\x01\x02\x03\x04")));
    EXPECT_EQ(store.QueryValue("Types", "V0"), (RegistryValue{kRegDword, Bytes("\x01\x02\x03\x04")}));
}

TEST_F(RegistryStoreTest, ValuesStandAtTheRootAndReadsCreateNothing) {
    RegistryStore store(m_path);
    ASSERT_TRUE(store.SetValue("", "LumivaneKey", kRegDword, Bytes("\x77\0\0\0")));
    // A lone backslash names the root just as the empty path does.
    EXPECT_TRUE(store.QueryValue("\\", "lumivanekey"));
    EXPECT_TRUE(store.KeyExists(""));

    // A missing key gives an empty optional or false from each of these calls, deletes included.
    EXPECT_FALSE(store.QueryValue("Software\\Missing", "x"));
    EXPECT_FALSE(store.SubKeyNames("Software\\Missing"));
    EXPECT_FALSE(store.Values("Software\\Missing"));
    EXPECT_FALSE(store.DeleteValue("Software\\Missing", "x"));
    EXPECT_FALSE(store.DeleteKey("Software\\Missing"));
    EXPECT_FALSE(store.DeleteTree("Software\\Missing"));
    EXPECT_FALSE(store.KeyExists("Software\\Missing"));
    // The parent is checked too: a read that created the path on its way down would leave
    // "Software" behind.
    EXPECT_FALSE(store.KeyExists("Software"));

    ASSERT_TRUE(store.CreateKey("Empty\\Key"));
    // One trailing backslash is ignored when a path is looked up.
    EXPECT_TRUE(store.KeyExists("empty\\key\\"));
    // A key that exists without values gives an empty list, which differs from the empty optional
    // for a missing key.
    EXPECT_EQ(store.Values("Empty\\Key"), std::vector<RegistryNamedValue>{});
}

TEST_F(RegistryStoreTest, PathsAndNamesOutsideTheLimitsAreRefused) {
    RegistryStore store(m_path);
    // An empty component in the middle of a path is refused, whereas a trailing separator is
    // accepted elsewhere.
    EXPECT_FALSE(store.SetValue("a\\\\b", "x", kRegSz, {}));
    // The limits are tested on both sides: 255 characters for one key component and 16383 for a
    // value name are the longest accepted.
    EXPECT_FALSE(store.SetValue(std::string(256, 'k'), "x", kRegSz, {}));
    EXPECT_TRUE(store.SetValue(std::string(255, 'k'), "x", kRegSz, {}));
    EXPECT_FALSE(store.SetValue("k", std::string(16384, 'v'), kRegSz, {}));
    EXPECT_TRUE(store.SetValue("k", std::string(16383, 'v'), kRegSz, {}));
    // The refused path "a\\b" began with a valid component; it must not have been created before
    // the rest was found bad.
    EXPECT_FALSE(store.KeyExists("a"));
}

TEST_F(RegistryStoreTest, DeletingATreeTakesExactlyThatTree) {
    RegistryStore store(m_path);
    // Names that would trip LIKE patterns, prefix compares or spliced SQL.
    const std::vector<std::string> keys = {
        "W\\a_b", "W\\a_b\\deep\\deeper",       "W\\aXb", "W\\a_bc", "W\\a_b]", "W\\a_b[",
        "W\\a%b", "W\\x'; DROP TABLE keys; --",
    };
    for (const std::string& key : keys) {
        ASSERT_TRUE(store.SetValue(key, "v%_'\"", kRegSz, Bytes(key))) << key;
    }
    EXPECT_FALSE(store.DeleteKey("W\\a_b"));  // it has sub-keys
    // The root cannot be deleted as a tree, so the keys checked below must survive this call.
    EXPECT_FALSE(store.DeleteTree(""));
    // Spelled in another case than at creation, so the subtree has to be found by its folded name.
    ASSERT_TRUE(store.DeleteTree("w\\A_B"));

    EXPECT_FALSE(store.KeyExists("W\\a_b"));
    EXPECT_FALSE(store.KeyExists("W\\a_b\\deep"));
    for (const std::string key :
         {"W\\aXb", "W\\a_bc", "W\\a_b]", "W\\a_b[", "W\\a%b", "W\\x'; DROP TABLE keys; --"}) {
        // Reading the value, not just testing the key, shows that the siblings kept their
        // contents; the quotes and wildcards in the value name are matched literally.
        EXPECT_EQ(store.QueryValue(key, "V%_'\""), (RegistryValue{kRegSz, Bytes(key)})) << key;
    }
    // A key that holds values but no sub-keys can be deleted singly, and its parent stays.
    ASSERT_TRUE(store.DeleteKey("W\\aXb"));
    EXPECT_FALSE(store.KeyExists("W\\aXb"));
    EXPECT_TRUE(store.KeyExists("W"));
}

TEST_F(RegistryStoreTest, EnumeratesSubKeysInFoldedOrder) {
    RegistryStore store(m_path);
    // Created out of order and in mixed case. Plain byte order would give Alpha, Delta, beta,
    // gamma; folded order puts beta before Delta. "P\gamma\x" creates gamma on the way and must
    // list as gamma alone.
    for (const char* key : {"P\\beta", "P\\Alpha", "P\\gamma\\x", "P\\Delta"}) {
        ASSERT_TRUE(store.CreateKey(key));
    }
    EXPECT_EQ(store.SubKeyNames("p"), (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma"}));
    EXPECT_EQ(store.EnumSubKey("P", 0), "Alpha");
    EXPECT_EQ(store.EnumSubKey("P", 3), "gamma");
    // The index counts from 0, so with four sub-keys 4 is the first past the end and gives
    // nothing, which can end an enumeration loop.
    EXPECT_FALSE(store.EnumSubKey("P", 4));
}

// Both stores read and write in turn without any wait, so a value one of them has kept from an
// earlier read must be dropped as soon as the other one writes or deletes it.
TEST_F(RegistryStoreTest, TwoConnectionsSeeEachOthersWritesAtOnce) {
    RegistryStore first(m_path);
    RegistryStore second(m_path);
    ASSERT_TRUE(first.SetValue("Shared", "n", kRegSz, Bytes("1")));
    EXPECT_EQ(second.QueryValue("Shared", "n"), (RegistryValue{kRegSz, Bytes("1")}));
    ASSERT_TRUE(second.SetValue("Shared", "n", kRegSz, Bytes("2")));
    EXPECT_EQ(first.QueryValue("Shared", "n"), (RegistryValue{kRegSz, Bytes("2")}));
    ASSERT_TRUE(second.DeleteValue("shared", "N"));
    EXPECT_FALSE(first.QueryValue("Shared", "n"));
}

TEST_F(RegistryStoreTest, AForkedChildWritesThroughAConnectionOfItsOwn) {
    // Held by pointer so that the parent can close its copy at a chosen moment while the child
    // goes on using the one it inherited.
    auto store = std::make_unique<RegistryStore>(m_path);
    ASSERT_TRUE(store->SetValue("Shared", "n", kRegSz, Bytes("1")));
    // Makes sure the connection is open and has been used before the fork; SQLite does not allow a
    // connection to be carried across one.
    ASSERT_TRUE(store->QueryValue("Shared", "n"));
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    // The child reports only through its exit status, since a failed assertion here would be
    // recorded in its own copy of the test state. It leaves with _exit, so that no destructors or
    // exit handlers inherited from the parent run.
    if (child == 0) {
        char byte;
        // Blocks until the parent writes its byte, which fixes the order: parent closes first,
        // child writes second.
        const bool woken = ::read(go[0], &byte, 1) == 1;
        // The parent has closed its connection by now, and with it checkpointed the journal.
        const bool wrote = store->SetValue("Shared", "n", kRegSz, Bytes("2"));
        const bool read = store->QueryValue("Shared", "n") == RegistryValue{kRegSz, Bytes("2")};
        ::_exit(woken && wrote && read ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    // Has to come before the byte is sent, otherwise the child could write while the parent's
    // connection is still open.
    store.reset();
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    int status = -1;
    ::waitpid(child, &status, 0);
    ::close(go[0]);
    ::close(go[1]);
    // WIFEXITED comes first because an exit code has a meaning only if the child was not killed by
    // a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    // A newly opened store has nothing in memory, so this reads what the child really stored.
    EXPECT_EQ(RegistryStore(m_path).QueryValue("Shared", "n"), (RegistryValue{kRegSz, Bytes("2")}))
        << "the child's write must reach the database";
}

TEST_F(RegistryStoreTest, AStoreFollowsItsFilesWhenTheyAreMovedAwayUnderIt) {
    RegistryStore kept(m_path);
    ASSERT_TRUE(kept.SetValue("Shared", "n", kRegSz, Bytes("1")));
    ASSERT_TRUE(kept.QueryValue("Shared", "n"));
    const std::optional<RegistryChangeToken> before = kept.ChangeToken();
    // The whole folder, change counter included, goes; the next process starts a new one.
    std::filesystem::rename(m_folder, m_folder + ".moved");
    // The temporary store creates the folder and database anew at the old path and is closed at
    // the end of the statement.
    ASSERT_TRUE(RegistryStore(m_path).SetValue("Shared", "n", kRegSz, Bytes("2")));

    const RegistryValue two{kRegSz, Bytes("2")};
    // The switch to the new files may take a moment, so the test polls for up to three seconds
    // instead of expecting it on the first read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (kept.QueryValue("Shared", "n") != two && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asked again after the loop, so that running out of time shows up as a failure.
    EXPECT_EQ(kept.QueryValue("Shared", "n"), two);
    EXPECT_NE(kept.ChangeToken(), before);
    // From then on both share the new counter: a write is seen at once again.
    ASSERT_TRUE(RegistryStore(m_path).SetValue("Shared", "n", kRegSz, Bytes("3")));
    EXPECT_EQ(kept.QueryValue("Shared", "n"), (RegistryValue{kRegSz, Bytes("3")}));
    // The other direction: a write through the old store must go to the new database, not to the
    // files that were moved away.
    ASSERT_TRUE(kept.SetValue("Shared", "m", kRegSz, Bytes("4")));
    EXPECT_EQ(RegistryStore(m_path).QueryValue("Shared", "m"), (RegistryValue{kRegSz, Bytes("4")}));
}

TEST_F(RegistryStoreTest, TheDatabaseIsPrivateToTheUser) {
    // Neither "new" nor "Tessivar" exists yet, so the store has to create the folders as well as
    // the file.
    const std::string path = m_folder + "/new/Tessivar/registry.sqlite3";
    RegistryStore store(path);
    ASSERT_TRUE(store.SetValue("k", "v", kRegSz, {}));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // only, plus search on the folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_folder + "/new/Tessivar").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Compares the path only, without opening it. XDG_CONFIG_HOME must be set for the test run, as
    // a string cannot be built from a null pointer.
    EXPECT_EQ(RegistryStore::CurrentUserPath(),
              std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tessivar/registry.sqlite3");
}

TEST_F(RegistryStoreTest, RestoringAHiveReplacesTheSubtreeOnly) {
    const std::string hivePath = m_folder + "/SavedPrefs";
    {
        // A hive is an ordinary store database. The scope closes it before it is restored from.
        RegistryStore hive(hivePath);
        ASSERT_TRUE(hive.SetValue("", "rootValue", kRegSz, Bytes("r")));
        ASSERT_TRUE(hive.SetValue("Quillomatics", "lastVersion", kRegSz, Bytes("2.1")));
        ASSERT_TRUE(hive.SetValue("Quillomatics\\Widgets\\Clock", "Color", kRegBinary, Bytes("\x01")));
    }
    RegistryStore store(m_path);
    // One value on the target key, one deep below it, one on a sibling and one at the root: the
    // first two must go, the last two must stay.
    ASSERT_TRUE(store.SetValue("Software\\Tessivar", "old", kRegSz, {}));
    ASSERT_TRUE(store.SetValue("Software\\Tessivar\\Quillomatics\\Widgets\\Gone", "x", kRegSz, {}));
    ASSERT_TRUE(store.SetValue("Software\\Other", "kept", kRegSz, {}));
    ASSERT_TRUE(store.SetValue("", "LumivaneKey", kRegDword, Bytes("\x77\0\0\0")));

    // The hive's root maps onto the target key, so its "Quillomatics" becomes
    // "Software\Tessivar\Quillomatics" and its root value lands on "Software\Tessivar" itself.
    ASSERT_TRUE(store.RestoreTree("Software\\Tessivar\\", hivePath));

    EXPECT_FALSE(store.QueryValue("Software\\Tessivar", "old"));
    EXPECT_FALSE(store.KeyExists("Software\\Tessivar\\Quillomatics\\Widgets\\Gone"));
    EXPECT_EQ(store.QueryValue("Software\\Tessivar", "rootValue"), (RegistryValue{kRegSz, Bytes("r")}));
    EXPECT_EQ(store.QueryValue("Software\\Tessivar\\Quillomatics", "lastVersion"),
              (RegistryValue{kRegSz, Bytes("2.1")}));
    EXPECT_EQ(store.QueryValue("Software\\Tessivar\\Quillomatics\\Widgets\\Clock", "color"),
              (RegistryValue{kRegBinary, Bytes("\x01")}));
    EXPECT_TRUE(store.QueryValue("Software\\Other", "kept"));
    EXPECT_TRUE(store.QueryValue("", "LumivaneKey"));

    // A hive that cannot be read changes nothing.
    {
        // The scope closes the stream, so all 5000 bytes are in the file before the restore reads
        // it.
        std::ofstream garbage(m_folder + "/garbage");
        garbage << std::string(5000, 'x');
    }
    for (const std::string& bad : {m_folder + "/garbage", m_folder + "/missing"}) {
        EXPECT_FALSE(store.RestoreTree("Software\\Tessivar", bad)) << bad;
        // The restored value surviving shows that the target is not emptied for a hive that turns
        // out to be unreadable.
        EXPECT_TRUE(store.QueryValue("Software\\Tessivar\\Quillomatics", "lastVersion")) << bad;
    }
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FilesNamedLike(const std::string& folder, const std::string& stem) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (name.rfind(stem, 0) == 0) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

TEST_F(RegistryStoreTest, AnUnusableDatabaseIsMovedAsideNotDeleted) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    };
    // Three ways to be unusable: not a database at all, a valid database whose "keys" table has
    // other columns, and a folder where the file should be.
    const Case cases[] = {
        {"garbage", [](const std::string& path) { std::ofstream(path) << std::string(8192, '\x5A'); }},
        {"foreign schema",
         [](const std::string& path) {
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE keys(x); INSERT INTO keys VALUES('theirs');", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
    };
    for (const Case& c : cases) {
        const std::string folder = qztest::MakeTempDir("damaged");
        const std::string path = folder + "/registry.sqlite3";
        c.make(path);
        const bool wasFolder = std::filesystem::is_directory(path);
        // Taken before the store touches the path, to compare byte for byte with what is moved
        // aside.
        const std::string before = wasFolder ? std::string() : ReadWholeFile(path);
        // Cleared for each case, so that a warning from the previous one cannot pass for this
        // one's.
        g_diagnostics.clear();

        RegistryStore store(path);
        EXPECT_FALSE(store.QueryValue("k", "v")) << c.what;
        ASSERT_TRUE(store.SetValue("k", "v", kRegSz, Bytes("fresh"))) << c.what;
        EXPECT_EQ(store.QueryValue("k", "v"), (RegistryValue{kRegSz, Bytes("fresh")})) << c.what;
        // The replacement lives at the original path; falling back to memory would also pass the
        // reads above but not this.
        EXPECT_EQ(store.DatabasePath(), path) << c.what;

        const std::vector<std::string> aside = FilesNamedLike(folder, "registry.sqlite3.damaged-");
        ASSERT_EQ(aside.size(), 1u) << c.what;
        EXPECT_EQ(std::filesystem::is_directory(aside[0]), wasFolder) << c.what;
        if (!wasFolder) {
            // Compared inside EXPECT_TRUE so that a failure does not print thousands of binary
            // bytes.
            EXPECT_TRUE(ReadWholeFile(aside[0]) == before) << c.what << ": the file moved aside was changed";
        }
        ASSERT_FALSE(g_diagnostics.empty()) << c.what;
        EXPECT_NE(g_diagnostics.back().find("moved aside"), std::string::npos) << g_diagnostics.back();
    }
}

TEST_F(RegistryStoreTest, AStoreThatCannotBeCreatedFallsBackToMemory) {
    // A file where the folder should be: nothing can be created below it.
    std::ofstream(m_folder + "/blocker") << "x";
    RegistryStore store(m_folder + "/blocker/Tessivar/registry.sqlite3");
    ASSERT_TRUE(store.SetValue("k", "v", kRegSz, Bytes("kept for this process")));
    EXPECT_EQ(store.QueryValue("k", "v"), (RegistryValue{kRegSz, Bytes("kept for this process")}));
    // The path reported is the one in use, not the one asked for, so a caller can tell that
    // nothing will outlive the process.
    EXPECT_EQ(store.DatabasePath(), ":memory:");
    ASSERT_FALSE(g_diagnostics.empty());
    EXPECT_NE(g_diagnostics.front().find("in memory"), std::string::npos) << g_diagnostics.front();
}

}  // namespace
