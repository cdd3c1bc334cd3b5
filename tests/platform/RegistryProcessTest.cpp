/*
 * Checks that a RegistryStore keeps its data right while other processes write to the same SQLite
 * database. The writers are runs of the separate program REGISTRY_WRITER: WriterProcess controls
 * one while it runs and can read its progress from a pipe, whereas RunWriter starts one and
 * returns when it has ended. The RegistryWriter functions compute key, name and data from a writer
 * number and an index, so a test can work out what must be stored without being told. Each test
 * has a database in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/registry/RegistryStore.h"
#include "tests/platform/RegistryWriterValues.h"
#include "tests/support/TestEnvironment.h"

// posix_spawn needs the environment passed to it, and POSIX leaves it to the program to declare
// this variable.
extern char** environ;

namespace {

// One writer process, with its standard output on a pipe when asked for.
class WriterProcess {
public:
    // A failed spawn leaves m_pid at -1 and throws nothing, so callers have to check Started()
    // before they rely on the writer.
    WriterProcess(const std::string& database, int writer, int count, std::int64_t startMs, bool report) {
        int pipeFds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // With O_CLOEXEC both pipe ends close when the child starts its program, and only the copy
        // made on standard output stays open. Without it, a leftover write end in some child could
        // keep the reader from ever seeing the end of the output.
        if (report && ::pipe2(pipeFds, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        }
        std::vector<std::string> args = {REGISTRY_WRITER, database, std::to_string(writer),
                                         std::to_string(count), std::to_string(startMs)};
        if (report) {
            args.emplace_back("report");
        }
        // argv points into the strings of args, so args must be complete by now. Adding to it
        // later could move the strings and leave the pointers dangling.
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, REGISTRY_WRITER, &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end, or reading would never reach the end of the
        // output, even with the writer dead.
        if (pipeFds[1] >= 0) {
            ::close(pipeFds[1]);
            m_output = ::fdopen(pipeFds[0], "r");
        }
    }
    // Kills before waiting, because a writer with a long way to go would otherwise hold up the
    // test. After an earlier Wait() m_pid is -1, so a process number that may since have been
    // reused is not signalled.
    ~WriterProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_output != nullptr) {
            std::fclose(m_output);
        }
    }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // The next reported index, or -1 at the end of the output.
    int NextReported() {
        int index = -1;
        // Blocks until the writer reports a number or its output ends.
        return m_output != nullptr && std::fscanf(m_output, "%d", &index) == 1 ? index : -1;
    }
    // Only for a writer that has started and has not been waited for: given -1, kill would signal
    // every process it may. The dead child still has to be collected with Wait().
    void Kill() { ::kill(m_pid, SIGKILL); }
    // The wait status.
    int Wait() {
        // If there is nothing to wait for, -1 is returned, which on Linux reads as neither a
        // normal exit nor a death by signal, so the callers' checks fail.
        int status = -1;
        if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid) {
            m_pid = -1;
        }
        return status;
    }

private:
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
};

// Runs the writer with the given arguments to its end; the wait status.
int RunWriter(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {REGISTRY_WRITER};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, REGISTRY_WRITER, nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    return status;
}

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A moment 300 ms ahead, in milliseconds since the epoch. The system clock is used because its
// value means the same in every process.
std::int64_t StartSoon() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               (std::chrono::system_clock::now() + std::chrono::milliseconds(300)).time_since_epoch())
        .count();
}

// Uses a read-only connection of its own, apart from the store. SQLite answers with the single row
// "ok" for a sound database, and otherwise the first problem found becomes the verdict.
std::string IntegrityCheck(const std::string& database) {
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // Copied into the string at once, since finalizing the statement frees the text.
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    // SQLite usually hands out a connection even when opening fails, so it is closed on both
    // paths. Closing null does nothing.
    sqlite3_close(db);
    return verdict;
}

TEST(RegistryProcesses, EightWritersAtOnceLoseNothing) {
    constexpr int kWriters = 8;
    constexpr int kValues = 500;
    // A database that does not exist yet: the writers also race to create it.
    const std::string database = qztest::MakeTempDir("concurrent") + "/Tessivar/registry.sqlite3";
    const std::int64_t start = StartSoon();
    std::vector<std::unique_ptr<WriterProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(std::make_unique<WriterProcess>(database, w, kValues, start, false));
        ASSERT_TRUE(writers.back()->Started());
    }
    for (int w = 0; w < kWriters; ++w) {
        const int status = writers[w]->Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << w << " status " << status;
    }

    // Opened only after all writers have ended, so that creating the database was left entirely to
    // them.
    RegistryStore store(database);
    int present = 0;
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValues; ++i) {
            const auto value = store.QueryValue(RegistryWriterKey(i), RegistryWriterName(w, i));
            present += value && *value == RegistryValue{kRegBinary, RegistryWriterData(w, i)} ? 1 : 0;
        }
    }
    EXPECT_EQ(present, kWriters * kValues);
    // Counting what is stored also catches values that should not be there. The total of 8 * 500 =
    // 4000 comes out only if the first five indices give all the keys the writers used.
    std::size_t stored = 0;
    for (int k = 0; k < 5; ++k) {
        const auto values = store.Values(RegistryWriterKey(k));
        ASSERT_TRUE(values);
        stored += values->size();
    }
    EXPECT_EQ(stored, static_cast<std::size_t>(kWriters * kValues));
    EXPECT_EQ(IntegrityCheck(database), "ok");
}

TEST(RegistryProcesses, AKilledWriterLeavesEveryCommittedValue) {
    const std::string database = qztest::MakeTempDir("killed") + "/registry.sqlite3";
    for (const int killAfter : {50, 400, 1500}) {
        // killAfter also serves as the writer number, which keeps the values of the three rounds
        // apart in the one database they share. A million values is far more than 1500, so the
        // writer is still busy when it is killed.
        WriterProcess writer(database, killAfter, 1'000'000, 0, true);
        ASSERT_TRUE(writer.Started());
        std::set<int> committed;
        int index;
        // The size is tested first, so no index is read and then lost once enough have arrived. If
        // the output ends early the loop stops, and the count is checked further down.
        while (static_cast<int>(committed.size()) < killAfter && (index = writer.NextReported()) >= 0) {
            committed.insert(index);
        }
        writer.Kill();
        // Lines already in the pipe were written after their commit returned.
        while ((index = writer.NextReported()) >= 0) {
            committed.insert(index);
        }
        const int status = writer.Wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_GE(static_cast<int>(committed.size()), killAfter);

        EXPECT_EQ(IntegrityCheck(database), "ok") << "killed after " << killAfter;
        RegistryStore store(database);
        int missing = 0;
        // Only reported values are required. The kill may fall between a commit and its report, so
        // the database may hold more than this set.
        for (int i : committed) {
            const auto value = store.QueryValue(RegistryWriterKey(i), RegistryWriterName(killAfter, i));
            missing += value && *value == RegistryValue{kRegBinary, RegistryWriterData(killAfter, i)} ? 0 : 1;
        }
        EXPECT_EQ(missing, 0) << "killed after " << killAfter;
        // A new write must succeed as well, so the killed writer may not leave a lock behind that
        // blocks others.
        EXPECT_TRUE(store.SetValue("after", "kill", kRegSz, {}));
    }
}

TEST(RegistryProcesses, WhatAProcessKeptGivesWayToAnotherProcesssWrite) {
    const std::string database = qztest::MakeTempDir("cache") + "/registry.sqlite3";
    RegistryStore store(database);
    ASSERT_TRUE(store.SetValue("Widgets\\Clock", "color", kRegSz, Bytes("red")));
    // These reads give the store something to keep, including the fact that "Widgets\\Later" does
    // not exist. Without them the later checks could not show that kept answers give way.
    ASSERT_EQ(store.QueryValue("Widgets\\Clock", "color"), (RegistryValue{kRegSz, Bytes("red")}));
    ASSERT_FALSE(store.KeyExists("Widgets\\Later"));
    const std::optional<RegistryChangeToken> before = store.ChangeToken();
    ASSERT_TRUE(before);
    EXPECT_EQ(store.ChangeToken(), before) << "reading changes nothing";

    // The other process spells key and name in different case and must still hit the same value.
    // The single value counted at the end shows that "COLOR" replaced "color" and was not added
    // beside it.
    ASSERT_EQ(RunWriter({database, "set", "widgets\\clock", "COLOR", "blue"}), 0);
    EXPECT_NE(store.ChangeToken(), before);
    EXPECT_EQ(store.QueryValue("Widgets\\Clock", "color"), (RegistryValue{kRegSz, Bytes("blue")}));
    ASSERT_EQ(RunWriter({database, "set", "Widgets\\Later", "x", "1"}), 0);
    EXPECT_TRUE(store.KeyExists("Widgets\\Later"));
    const auto values = store.Values("Widgets\\Clock");
    ASSERT_TRUE(values);
    EXPECT_EQ(values->size(), 1u);
}

TEST(RegistryProcesses, AWriterKilledMidWriteTurnsKeepingOffUntilTheNextWrite) {
    const std::string database = qztest::MakeTempDir("midwrite") + "/registry.sqlite3";
    RegistryStore store(database);
    ASSERT_TRUE(store.SetValue("k", "v", kRegSz, Bytes("1")));
    ASSERT_TRUE(store.QueryValue("k", "v"));

    const int status = RunWriter({database, "die-in-write"});
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_FALSE(store.ChangeToken()) << "a write was left half done: nothing may be kept";
    // Reads still work, straight from the database.
    EXPECT_EQ(store.QueryValue("k", "v"), (RegistryValue{kRegSz, Bytes("1")}));
    // The write comes from another process, while this store has been open since before the crash
    // and must pick up the new value without being reopened.
    ASSERT_EQ(RunWriter({database, "set", "k", "v", "2"}), 0);
    EXPECT_EQ(store.QueryValue("k", "v"), (RegistryValue{kRegSz, Bytes("2")}));
    EXPECT_TRUE(store.ChangeToken()) << "the next writer mends the counter";
}

}  // namespace
