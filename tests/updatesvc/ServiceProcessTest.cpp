// The real tovUpdSv as a separate process on a socket in a temporary folder: requests and
// replies, sessions and accounts, the verified bytes being the ones that run, many clients, caps,
// a stop with requests in flight, and a start refused when the setup is unsafe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/updatesvc/support/ServiceClient.h"
#include "tests/updatesvc/support/ServiceProcess.h"
#include "tests/updatesvc/support/TestFiles.h"
#include "tests/updatesvc/support/TestSigner.h"
#include "updatesvc/server/Protocol.h"
#include "updatesvc/sig/DsaPublicKey.h"

#ifndef UPDSVC_TEST_PROGRAM
#error "UPDSVC_TEST_PROGRAM must name the built updsvc_testprog"
#endif

namespace updsvc {
namespace {

using namespace std::chrono_literals;
using test::ServiceClient;
using test::ServiceProcess;
using test::TestSigner;
using Outcome = ServiceClient::Outcome;

// The tests put signed copies of a helper program in a fresh temporary folder, start the service
// on a socket below it and compare whole replies with expected ones. The fixture owns the folder,
// the socket path, the service process and the pids of helpers that may outlive it. A test writes
// its program files, calls StartService, then uses Ask for a single exchange or a ServiceClient
// where a connection must stay open. What a started program saw comes back through files in the
// out folder, and what the service decided through its log. Tests that need other accounts skip
// unless they run as root.
constexpr uid_t kNobody = 65534;

// In the cases below, status 0 carries the program's exit code as detail, status 2 is a refusal
// with an errno value or 0, and status 1 with 0xFFFFFFFF answers a request whose wait a stop cut
// short.
std::string Reply(std::uint32_t status, std::uint32_t detail) { return ServiceClient::Reply(status, detail); }

// The service reads three strings, each ended by a NUL: path, command line, session id. An empty
// session asks for the service's own context, just as "0" does.
std::string Request(const std::string& path, const std::string& line, const std::string& session = "") {
    return ServiceClient::Request(path, line, session);
}

// What updsvc_testprog's "report" mode wrote.
struct Report {
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    std::map<int, std::string> fds;
    std::map<std::string, std::string> fields;

    // A line is a key, a tab and a value; lines without a tab are skipped. The argv entries keep
    // their order in the file, while a repeated key in the maps keeps its last value. For example
    // "fd", tab, "0", tab, "/dev/null" becomes fds[0] = "/dev/null".
    static Report Read(const std::string& path) {
        Report report;
        std::istringstream lines(test::ReadFile(path));
        std::string line;
        while (std::getline(lines, line)) {
            std::size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            std::string key = line.substr(0, tab), value = line.substr(tab + 1);
            if (key == "argv") {
                report.argv.push_back(value);
            } else if (key == "env") {
                std::size_t eq = value.find('=');
                // With no '=' in the value, eq is npos and substr takes the whole value as the
                // name, so the entry is kept with an empty value instead of being lost.
                report.env[value.substr(0, eq)] = eq == std::string::npos ? "" : value.substr(eq + 1);
            } else if (key == "fd") {
                std::size_t sep = value.find('\t');
                report.fds[std::stoi(value.substr(0, sep))] = value.substr(sep + 1);
            } else {
                report.fields[key] = value;
            }
        }
        return report;
    }
};

// Polls every 10 ms until the file exists and holds at least one byte. Existence alone is not
// enough: a file is created before its content is written, and the callers pass the content to
// std::stoi, which throws on an empty string.
bool WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// TMPDIR when every folder on its path lets other accounts through, /tmp otherwise: the service
// and the programs it starts run as other accounts and must reach the test's folder.
std::string TemporaryBaseOthersReach() {
    // An unset or relative TMPDIR gives /tmp at once, because the walk below needs an absolute
    // path to end at the root.
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir == nullptr || tmpdir[0] != '/') return "/tmp";
    // Walks from the folder up to the root: /a/b is checked, then /a, then /. One folder without
    // the search bit for others blocks everything below it, whatever the deeper folders allow.
    for (std::filesystem::path dir = tmpdir;; dir = dir.parent_path()) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH) == 0)
            return "/tmp";
        // The root is its own parent, which ends the loop. The test stands after the checks so
        // that the root is checked as well.
        if (dir == dir.parent_path()) break;
    }
    return tmpdir;
}

// gtest builds a new fixture object for each test, so no folder, service or pid carries over from
// one test to the next.
class ServiceProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The files are signed with the test key, so a service built with another key would refuse
        // them. A skip here keeps the test body from running, but TearDown still runs, which is
        // why it allows for an empty m_base.
        if (!BuiltInKeyIsTestKey()) GTEST_SKIP() << "the service trusts another key than the test key";
#if !QZ_UPDSVC_TEST_SETTINGS
        // StartService points the service at the fixture's own session table, which takes that
        // setting.
        GTEST_SKIP() << "a release build has no session table setting";
#endif
        // Not below the private test home (0700), so that other accounts reach it.
        std::string folder = TemporaryBaseOthersReach() + "/updsvc-test-XXXXXX";
        // mkdtemp replaces the six X in place, so it gets the string's own buffer and the final
        // name is read back from it.
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        m_base = folder;
        // The empty entry is the base folder itself, which mkdtemp created with mode 0700. The
        // modes are set again with chmod because the umask can take bits away from mkdir. Mode
        // 01777 on out lets programs of other accounts create their reports there, while the
        // sticky bit keeps them from removing files they do not own.
        for (const char* sub : {"", "/run", "/progs", "/out"}) {
            const std::string dir = m_base + sub;
            if (*sub) {
                ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
            }
            ::chmod(dir.c_str(), std::string(sub) == "/out" ? 01777 : 0755);
        }
        m_socket = m_base + "/run/tovUpdSv";
        // Session 5 is active and belongs to kNobody, 6 belongs to uid 1000, and 7 is kNobody's
        // but closing. Id 9 is absent and serves the tests as the session that does not exist.
        test::WriteFile(m_base + "/sessions",
                        "# id uid state type display\n"
                        "5 65534 active x11 :5\n"
                        "6 1000 active x11 :6\n"
                        "7 65534 closing x11 :7\n");
    }

    // The service is released before the folder with its socket goes. Programs it started run on
    // after a stop, so they are killed by pid; for one that has already ended, kill just fails.
    // The error_code overload keeps remove_all from throwing out of the teardown.
    void TearDown() override {
        m_service.reset();
        for (pid_t pid : m_leftovers) ::kill(pid, SIGKILL);
        std::error_code ignored;
        if (!m_base.empty()) std::filesystem::remove_all(m_base, ignored);
    }

    static bool IsRoot() { return ::geteuid() == 0; }

    // The helper is signed once per test process and the static bytes are reused. A second call
    // with the same name writes the good bytes again, which the swap test needs to start its
    // second round from a valid file.
    std::string Signed(const std::string& name) {
        static const std::string bytes =
            TestSigner::TestKey().SignBinary(test::ReadFile(UPDSVC_TEST_PROGRAM));
        const std::string path = m_base + "/progs/" + name;
        test::WriteFile(path, bytes, 0755);
        return path;
    }
    // Same program bytes, folder and mode as Signed, so the signature is the one difference when
    // the service refuses it.
    std::string Unsigned(const std::string& name) {
        const std::string path = m_base + "/progs/" + name;
        test::WriteFile(path, test::ReadFile(UPDSVC_TEST_PROGRAM), 0755);
        return path;
    }
    // The signature block is appended to the content. A script therefore ends in "# ", which turns
    // the block into a shell comment; without it the shell would try to run the block as a
    // command.
    std::string TextSigned(const std::string& name, const std::string& content) {
        const std::string path = m_base + "/progs/" + name;
        test::WriteFile(path, TestSigner::TestKey().SignText(content), 0755);
        return path;
    }
    std::string Out(const std::string& name) const { return m_base + "/out/" + name; }

    // The test's settings come first, then the session table and a canary variable that would show
    // up in a program's environment if the service passed its own along. The ASSERT leaves this
    // helper alone, not the test that called it, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void StartService(std::vector<std::string> environment = {}, std::optional<uid_t> runAs = std::nullopt) {
        environment.push_back("QUILLOMATICS_UPDSVC_SESSION_TABLE=" + m_base + "/sessions");
        environment.push_back("UPDSVC_CANARY=must-not-reach-programs");
        m_service =
            std::make_unique<ServiceProcess>(ServiceProcess::Options{m_base, m_socket, environment, runAs});
        ASSERT_TRUE(m_service->Start()) << m_service->Log();
    }

    // Waits until the service's log holds `text` at least `count` times.
    bool WaitForLog(const std::string& text, int count) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            // The log is read and counted afresh in each round, so `count` is a total since the
            // service started. A test that waits for the same line twice asks for 1 and then for
            // 2.
            const std::string log = m_service->Log();
            int seen = 0;
            for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
                ++seen;
            if (seen >= count) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // One request on one connection, as the given account or the test's own. An empty optional
    // never equals a string, so a missing reply fails the caller's comparison.
    std::optional<std::string> Ask(const std::string& request, std::optional<uid_t> as = std::nullopt) {
        return test::AskService(m_socket, request, as);
    }

    // Empty until mkdtemp has succeeded, which TearDown uses to tell whether there is a folder to
    // remove.
    std::string m_base;
    std::string m_socket;
    std::unique_ptr<ServiceProcess> m_service;
    // Pids read from the helpers' pid files, in start order. The memory budget test relies on that
    // order to match a pid with its client.
    std::vector<pid_t> m_leftovers;
};

TEST_F(ServiceProcessTest, AnswersEachRequestWithItsReply) {
    const std::string prog = Signed("prog");
    // Both texts carry valid signatures, so what differs is the launch: the script exits with 5,
    // while the other file has no "#!" line and fails to execute with ENOEXEC.
    const std::string script = TextSigned("script", "#!/bin/sh\nexit 5\n# ");
    const std::string words = TextSigned("words", "only words, no interpreter\n# ");
    const std::string plain = Unsigned("plain");
    ASSERT_NO_FATAL_FAILURE(StartService());

    // Builds the largest request that fits: path, NUL, command line padded with spaces, then two
    // NULs. The first of these ends the line and the second ends the empty session id. The padding
    // must not disturb the arguments, so the program still exits with 3.
    const std::string head = prog + '\0' + "prog exit 3";
    std::string full = head + std::string(kRequestBufferBytes - head.size() - 2, ' ');
    full += std::string("\0\0", 2);
    // The oversize case adds a single byte to this string, so both sides of the limit are tested
    // only if the length is exact.
    ASSERT_EQ(full.size(), kRequestBufferBytes);

    // Exit codes must survive unsigned: 194 comes back as 0xC2, not as a negative number. Death by
    // a signal is reported as 128 plus its number, so SIGKILL gives 128 + 9 = 137. A request that
    // is refused before a launch is tried has detail 0; one whose launch fails has the errno.
    const struct {
        const char* name;
        std::string request;
        std::optional<std::string> reply;  // nothing: the connection closes without a reply
    } cases[] = {
        {"exit code", Request(prog, "prog exit 7"), Reply(0, 7)},
        {"exit code above 127", Request(prog, "prog exit 194"), Reply(0, 0xC2)},
        {"ended by SIGKILL", Request(prog, "prog kill"), Reply(0, 128 + SIGKILL)},
        {"no command line: the path alone", Request(prog, ""), Reply(0, 92)},
        {"session 0 spelled out", Request(prog, "prog exit 1", "0"), Reply(0, 1)},
        {"text-signed script", Request(script, "script"), Reply(0, 5)},
        {"text-signed file that is no program", Request(words, "words"), Reply(2, ENOEXEC)},
        {"unsigned program", Request(plain, "plain exit 0"), Reply(2, 0)},
        {"relative path", Request("progs/prog", "prog exit 0"), Reply(2, 0)},
        {"missing file", Request(m_base + "/progs/none", "none"), Reply(2, 0)},
        {"a folder", Request(m_base + "/progs", "progs"), Reply(2, 0)},
        {"session id not a number", Request(prog, "prog exit 0", "1a"), Reply(2, 0)},
        {"no terminator at all", "abc", Reply(2, 0)},
        {"two strings only", prog + '\0' + "prog exit 0" + '\0', Reply(2, 0)},
        {"a request of exactly 32768 bytes", full, Reply(0, 3)},
        {"a zero-length message", "", std::nullopt},
        {"32769 bytes", full + "x", std::nullopt},
        {"40000 bytes", std::string(40000, 'x'), std::nullopt},
    };
    for (const auto& c : cases) {
        // A connection of its own for each case, so that one the service closes does not affect
        // the next.
        ServiceClient client(m_socket);
        ASSERT_TRUE(client.IsConnected()) << c.name;
        ASSERT_TRUE(client.Send(c.request)) << c.name;
        std::string reply;
        // The outcome separates a reply, a close and a timeout, so a service that merely stays
        // silent does not pass for one that closed the connection.
        const Outcome outcome = client.Receive(reply, 30s);
        if (c.reply) {
            EXPECT_EQ(outcome, Outcome::Reply) << c.name;
            EXPECT_EQ(reply, *c.reply) << c.name;
        } else {
            EXPECT_EQ(outcome, Outcome::ClosedWithoutReply) << c.name;
        }
    }
}

// Ignores a signal through the kernel's own call, as a launcher may do even for the signals the C
// library reserves, so that the service inherits the ignored disposition across exec.
constexpr int kFirstReservedSignal = 32;  // the C library keeps 32 and 33 for its threads

// Goes around the C library because its sigaction rejects the signals it reserves for itself. A
// null handler is SIG_DFL, so passing false restores the default.
void KernelIgnoreSignal(int sig, bool ignore) {
    // Follows the kernel's layout on x86-64, which differs from the library's struct sigaction.
    // Flags and restorer may stay zero because no handler function is ever installed.
    struct {
        void* handler;
        unsigned long flags;
        void* restorer;
        unsigned long mask;
    } action{};
    action.handler = ignore ? reinterpret_cast<void*>(SIG_IGN) : nullptr;
    // The kernel compares the last argument with the size of its own signal set, 8 bytes, and
    // fails with EINVAL for another size such as that of the library's larger sigset_t.
    ASSERT_EQ(::syscall(SYS_rt_sigaction, sig, &action, nullptr, sizeof action.mask), 0);
}

TEST_F(ServiceProcessTest, StartsTheProgramCleanlyWithItsArgumentList) {
    const std::string prog = Signed("prog");
    const std::string out = Out("report");
    // The service inherits ignored signals, a reserved one among them; its programs must not.
    KernelIgnoreSignal(SIGUSR2, true);
    KernelIgnoreSignal(kFirstReservedSignal, true);
    ASSERT_NO_FATAL_FAILURE(StartService());
    // Ignored signals pass through fork and exec, so they need to be set only while the service is
    // being started. They are restored here so that later tests in this process do not start under
    // them.
    KernelIgnoreSignal(SIGUSR2, false);
    KernelIgnoreSignal(kFirstReservedSignal, false);

    // As root the line is cut to 1023 bytes and gets no switch.
    const std::string head = "\"my prog\" report " + out + " \"two words\" a\\\"b $(id) ";
    // The cut must fall inside the run of 'a', so the part before it has to be shorter than the
    // limit. With a head of 100 bytes, 923 of the 1500 letters would remain.
    ASSERT_LT(head.size(), 1023U);
    EXPECT_EQ(Ask(Request(prog, head + std::string(1500, 'a'))), Reply(0, 0));

    const Report report = Report::Read(out);
    // Quotes group words and disappear, a backslash keeps the quote after it, and $(id) arrives
    // unchanged, which shows that no shell expands the line.
    const std::vector<std::string> argv = {
        "my prog", "report", out, "two words", "a\"b", "$(id)", std::string(1023 - head.size(), 'a')};
    EXPECT_EQ(report.argv, argv);
    std::set<std::string> names;
    for (const auto& [name, value] : report.env) names.insert(name);
    // Comparing the full set of names catches a variable too many, the canary included, as well as
    // one that is missing.
    EXPECT_EQ(names, (std::set<std::string>{"HOME", "LANG", "LOGNAME", "PATH", "USER"}));
    EXPECT_EQ(report.env.at("HOME"), "/root");
    EXPECT_EQ(report.env.at("LANG"), "C.UTF-8");
    // A descriptor the service left open across exec would appear as a fourth entry and fail the
    // comparison.
    EXPECT_EQ(report.fds, (std::map<int, std::string>{{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}}));
    EXPECT_EQ(report.fields.at("cwd"), "/");
    EXPECT_EQ(report.fields.at("uid"), "0");
    // Equal ids mean that the program leads a session of its own instead of sharing the service's.
    EXPECT_EQ(report.fields.at("sid"), report.fields.at("pid"));
    EXPECT_EQ(report.fields.at("sigblk"), "0000000000000000");
    // Would not be zero if the two signals ignored at the service's start had reached the program.
    EXPECT_EQ(report.fields.at("sigign"), "0000000000000000");
}

TEST_F(ServiceProcessTest, WithoutFullRightsTheLineIsCutShorterAndMadeSilent) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to run the service as another account";
    std::string reason;
    // Where the machine does not allow the service to run as this account, the test skips with the
    // reason instead of failing.
    if (!ServiceProcess::PrepareToRunAs(m_base, kNobody, reason)) GTEST_SKIP() << reason;
    // Binding a socket creates a file, which takes write permission on its folder. With mode 0755
    // that means owning it.
    ASSERT_EQ(::chown((m_base + "/run").c_str(), kNobody, kNobody), 0);
    const std::string prog = Signed("prog");
    const std::string out = Out("report");
    ASSERT_NO_FATAL_FAILURE(StartService({}, kNobody));

    const std::string head = "prog report " + out + " ";
    EXPECT_EQ(Ask(Request(prog, head + std::string(1500, 'a'))), Reply(0, 0));
    const Report report = Report::Read(out);
    // Here the caller's line ends at 992 bytes, not 1023, and the switch is added after the cut as
    // an argument of its own, so a long line cannot push it out. With a head of 50 bytes, 942
    // letters remain.
    EXPECT_EQ(report.argv, (std::vector<std::string>{"prog", "report", out,
                                                     std::string(992 - head.size(), 'a'), "/verysilent"}));
    EXPECT_EQ(report.fields.at("uid"), std::to_string(kNobody));
}

TEST_F(ServiceProcessTest, OnlyRootMayStartAProgramInAnotherUsersSession) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to connect as another account";
    const std::string prog = Signed("prog");
    ASSERT_NO_FATAL_FAILURE(StartService());

    // For kNobody, a session owned by uid 1000 and one that does not exist give the same EACCES,
    // so the reply does not tell which it was. Root may use any listed active session, and for an
    // unknown one its program still starts, in the service's context. The owner of a closing
    // session gets that same fallback.
    const struct {
        uid_t client;
        std::string session;
        std::string reply;
        bool started;
        std::string display;  // "" when the program runs in the service's context
    } cases[] = {
        {kNobody, "5", Reply(0, 0), true, ":5"},
        {kNobody, "6", Reply(2, EACCES), false, ""},  // another user's session
        {kNobody, "9", Reply(2, EACCES), false, ""},  // no such session
        {kNobody, "", Reply(0, 0), true, ""},
        {kNobody, "7", Reply(0, 0), true, ""},  // own session, but closing
        {0, "6", Reply(0, 0), true, ":6"},
        {0, "9", Reply(0, 0), true, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The number in the file name gives each case its own report, so an earlier one cannot be
        // mistaken for this case's result.
        const std::string out = Out("session" + std::to_string(++n));
        const std::string what = "uid " + std::to_string(c.client) + " session \"" + c.session + "\"";
        EXPECT_EQ(Ask(Request(prog, "prog report " + out, c.session), c.client), c.reply) << what;
        struct stat st {};
        // A refusal must also mean that nothing ran, which the reply alone does not show: no
        // report file may exist. The check is fatal because the lines below read that file.
        ASSERT_EQ(::stat(out.c_str(), &st) == 0, c.started) << what;
        if (!c.started) continue;
        const Report report = Report::Read(out);
        if (c.display.empty()) {
            EXPECT_EQ(report.env.count("DISPLAY"), 0U) << what;
            EXPECT_EQ(report.env.count("XDG_SESSION_ID"), 0U) << what;
        } else {
            // The count comes first because at() throws for a missing name; an empty string fails
            // the comparison instead and keeps the case's description in the message.
            EXPECT_EQ(report.env.count("DISPLAY") ? report.env.at("DISPLAY") : "", c.display) << what;
            EXPECT_EQ(report.env.count("XDG_SESSION_ID") ? report.env.at("XDG_SESSION_ID") : "", c.session)
                << what;
            EXPECT_EQ(report.env.count("XDG_SESSION_TYPE") ? report.env.at("XDG_SESSION_TYPE") : "", "x11")
                << what;
        }
    }
}

// The file is replaced between the check and the start; what runs is still what was checked.
TEST_F(ServiceProcessTest, RunsTheVerifiedBytesWhenTheFileIsSwappedAfterTheRequest) {
    // The delay lies between the check and the start and leaves 1.5 seconds in which to swap the
    // file.
    ASSERT_NO_FATAL_FAILURE(StartService({"QUILLOMATICS_UPDSVC_START_DELAY_MS=1500"}));
    // The log keeps the line from the first round, so the second round has to wait for two of
    // them.
    int verified = 0;
    // A rename puts another file under the path and leaves the checked one intact, whereas a
    // rewrite changes the checked file itself, which even an open descriptor would see. Passing
    // both rounds takes a copy of the verified bytes.
    for (const std::string how : {"renamed over", "rewritten in place"}) {
        const std::string path = Signed("swap");
        // The lengths of the two names differ, 12 and 18, which gives each round its own marker
        // file.
        const std::string marker = Out("marker-" + std::to_string(how.size()));
        ServiceClient client(m_socket);
        ASSERT_TRUE(client.Send(Request(path, "swap marker " + marker + " verified 11")));
        // Swapped once the service has checked it, while the start waits for the delay.
        ASSERT_TRUE(WaitForLog("signature verified", ++verified)) << m_service->Log();
        // The replacement exits with 12 and writes "swapped", where the signed program exits with
        // 11 and writes "verified". Reply and marker thus show independently which of the two ran.
        const std::string replacement = "#!/bin/sh\necho swapped > " + marker + "\nexit 12\n";
        if (how == "renamed over") {
            test::WriteFile(path + ".new", replacement, 0755);
            ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
        } else {
            test::WriteFile(path, replacement, 0755);
        }
        std::string reply;
        ASSERT_EQ(client.Receive(reply, 30s), Outcome::Reply) << how;
        EXPECT_EQ(reply, Reply(0, 11)) << how;
        EXPECT_EQ(test::ReadFile(marker), "verified") << how;
    }
}

TEST_F(ServiceProcessTest, ServesSixtyFourClientsAtOnce) {
    const std::string prog = Signed("prog");
    ASSERT_NO_FATAL_FAILURE(StartService());
    constexpr int kClients = 64;
    // Sized before the threads start, so each thread writes to its own element without a lock and
    // the vector never moves under them.
    std::vector<std::optional<std::string>> replies(kClients);
    std::vector<std::thread> clients;
    // Each program exits with its client's number, so a reply delivered to the wrong connection
    // shows up as a wrong exit code. The sleep keeps the programs running side by side.
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            replies[i] = test::AskService(m_socket, Request(prog, "prog sleep 300 " + std::to_string(i)));
        });
    // The threads hold references to locals of this test and write to replies, so they must end
    // before the results are read.
    for (std::thread& t : clients) t.join();
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(replies[i], Reply(0, static_cast<std::uint32_t>(i))) << "client " << i;
}

TEST_F(ServiceProcessTest, StopAnswersRequestsInFlightAndLeavesProgramsRunning) {
    const std::string prog = Signed("prog");
    // Checking this one takes a while, so the stop comes while its worker is still busy.
    const std::string large = m_base + "/progs/large";
    // 96 << 20 bytes are 96 MiB, which the service has to read and digest before it can decide.
    test::WriteFile(large, TestSigner::TestKey().SignBinary(test::PseudoRandomBytes(96 << 20, 5)));
    ASSERT_NO_FATAL_FAILURE(StartService());
    std::vector<std::unique_ptr<ServiceClient>> busy;
    for (int i = 0; i < 4; ++i) {
        busy.push_back(std::make_unique<ServiceClient>(m_socket));
        ASSERT_TRUE(
            busy.back()->Send(Request(prog, "prog pidfile " + Out("pid" + std::to_string(i)) + " 30000")));
    }
    // Connected but without a request, so the stop owes it no reply, just a close.
    ServiceClient idle(m_socket);
    ASSERT_TRUE(idle.IsConnected());
    std::vector<pid_t> pids;
    // A pid file proves that the program is running before the stop is sent. The pid goes into
    // m_leftovers at once, so that TearDown still ends the program if a later assertion leaves the
    // test.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(WaitForFile(Out("pid" + std::to_string(i)), 10s));
        pids.push_back(static_cast<pid_t>(std::stoi(test::ReadFile(Out("pid" + std::to_string(i))))));
        m_leftovers.push_back(pids.back());
    }
    busy.push_back(std::make_unique<ServiceClient>(m_socket));
    ASSERT_TRUE(busy.back()->Send(Request(large, "large")));
    // The log names the path once the service has taken up the request. Stopping earlier could
    // find the request still unread.
    ASSERT_TRUE(WaitForLog("program \"" + large + "\"", 1));

    EXPECT_EQ(m_service->Stop(), 0) << m_service->Log();
    // The replies can be read after the service has gone: what was written before the close stays
    // in the client's socket buffer. The four running programs and the unfinished check get the
    // same answer.
    for (auto& client : busy) {
        std::string reply;
        ASSERT_EQ(client->Receive(reply, 10s), Outcome::Reply);
        EXPECT_EQ(reply, Reply(1, 0xFFFFFFFF));
    }
    std::string reply;
    EXPECT_EQ(idle.Receive(reply, 10s), Outcome::ClosedWithoutReply);
    for (pid_t pid : pids) {
        // Signal 0 delivers nothing and only tests that the process exists. It also succeeds for a
        // zombie, so the state is read as well.
        EXPECT_EQ(::kill(pid, 0), 0) << "program " << pid << " did not outlive the stop";
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string field;
        // Splitting at blanks finds the state as the third word because the program's name,
        // "prog", contains none.
        stat >> field >> field >> field;  // pid, (name), state
        EXPECT_NE(field, "Z") << "program " << pid;
    }
    // A clean stop also removes the socket file.
    EXPECT_FALSE(std::filesystem::exists(m_socket));
}

TEST_F(ServiceProcessTest, CapsConnectionsPerUserAndClosesIdleOnes) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to connect as another account";
    const std::string prog = Signed("prog");
    ASSERT_NO_FATAL_FAILURE(StartService(
        {"QUILLOMATICS_UPDSVC_MAX_WORKERS_PER_USER=2", "QUILLOMATICS_UPDSVC_READ_TIMEOUT_MS=1500"}));
    // The order matters: the first two take both slots of the account, so the third is the one
    // over the cap.
    ServiceClient first(m_socket, kNobody), second(m_socket, kNobody), third(m_socket, kNobody);
    // The third connects as well, because the kernel completes a connection to a listening socket
    // before the service accepts it. The cap shows later, as a close.
    ASSERT_TRUE(first.IsConnected() && second.IsConnected() && third.IsConnected());
    std::string reply;
    EXPECT_EQ(third.Receive(reply, 5s), Outcome::ClosedWithoutReply);  // over the cap
    EXPECT_EQ(Ask(Request(prog, "prog exit 4")), Reply(0, 4));         // others are served
    // The 200 ms must run out before the read timeout of 1500 ms, which has been running since the
    // connection was made, so the steps above have to be quick.
    EXPECT_EQ(first.Receive(reply, 200ms), Outcome::TimedOut);         // still held
    EXPECT_EQ(first.Receive(reply, 5s), Outcome::ClosedWithoutReply);  // then timed out
    EXPECT_EQ(second.Receive(reply, 5s), Outcome::ClosedWithoutReply);
    // Served only if both of the account's slots were given back when the idle connections closed.
    EXPECT_EQ(Ask(Request(prog, "prog exit 6"), kNobody), Reply(0, 6));  // slots freed
}

// Eight accounts fill every worker with requests for the kernel log, whose reads wait for new
// messages (and take them from every other reader): each is refused without being read, and root
// is still served.
TEST_F(ServiceProcessTest, RefusesKernelPseudoFilesWithoutHoldingAWorker) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to connect as other accounts";
    const std::string prog = Signed("prog");
    ASSERT_NO_FATAL_FAILURE(StartService());
    constexpr int kAccounts = 8, kPerAccount = 8;  // the default caps: 64 in all, 8 per account
    std::vector<std::unique_ptr<ServiceClient>> clients;
    for (int account = 0; account < kAccounts; ++account) {
        // Uses uid 65534 and 60001 to 60007. The accounts must be distinct, since one account
        // could hold just eight connections and the rest would be closed without a reply.
        const uid_t uid = account == 0 ? kNobody : static_cast<uid_t>(60000 + account);
        for (int i = 0; i < kPerAccount; ++i) {
            clients.push_back(std::make_unique<ServiceClient>(m_socket, uid));
            ASSERT_TRUE(clients.back()->IsConnected());
            ASSERT_TRUE(clients.back()->Send(Request("/proc/kmsg", "kmsg")));
        }
    }
    // All 64 requests have been sent by now, so this one is answered only if refused requests give
    // their workers back.
    EXPECT_EQ(Ask(Request(prog, "prog exit 9")), Reply(0, 9));
    for (auto& client : clients) {
        std::string reply;
        ASSERT_EQ(client->Receive(reply, 30s), Outcome::Reply);
        EXPECT_EQ(reply, Reply(2, 0));
    }
    // Reply(2, 0) is also what an unsigned file gets. The 64 log lines show that each refusal had
    // this reason and not a failed signature.
    EXPECT_TRUE(
        WaitForLog("refused: the file lies on a kernel pseudo file system (proc)", kAccounts * kPerAccount))
        << m_service->Log();
}

// The copies of program files stay in memory while their programs run; what they may hold is
// capped per user and in all, and a sparse file counts with its full size.
TEST_F(ServiceProcessTest, RefusesCopiesOverTheMemoryBudget) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to connect as other accounts";
    const std::string prog = Signed("prog");
    // With program size S the limits are 2.5 S per user and 3.5 S in all. A user's third copy
    // would need 3 S and the fourth overall 4 S, and the spare half keeps small differences from
    // deciding the outcome.
    const std::uint64_t size = std::filesystem::file_size(prog);
    const std::string sparse = m_base + "/progs/sparse";
    test::WriteFile(sparse, "");
    // truncate extends the empty file to 64 MiB without storing data. The case holds as long as
    // that is more than two and a half times the program's size.
    ASSERT_EQ(::truncate(sparse.c_str(), 64 << 20), 0);
    // Room for two copies per user and three in all.
    ASSERT_NO_FATAL_FAILURE(StartService(
        {"QUILLOMATICS_UPDSVC_MAX_BYTES_IN_FLIGHT=" + std::to_string(3 * size + size / 2),
         "QUILLOMATICS_UPDSVC_MAX_BYTES_IN_FLIGHT_PER_USER=" + std::to_string(2 * size + size / 2)}));
    const uid_t other = 60001, third = 60002;
    const std::string overBudget = Reply(2, ENOMEM);

    // No copy is held yet, so the file's own size exceeds the limit. The file is unsigned too, yet
    // the reply is ENOMEM and not 0: the budget decides before the signature does.
    EXPECT_EQ(Ask(Request(sparse, "sparse"), kNobody), overBudget);
    std::vector<std::unique_ptr<ServiceClient>> running;
    // Keeps the connection in `running` so that its reply can be read later, and waits for the pid
    // file so that the copy is held before the next step counts on it. A failed ASSERT leaves just
    // the lambda, hence the wrapped calls below.
    auto startRunning = [&](uid_t uid, const std::string& name) {
        running.push_back(std::make_unique<ServiceClient>(m_socket, uid));
        ASSERT_TRUE(running.back()->Send(Request(prog, "prog pidfile " + Out(name) + " 60000")));
        ASSERT_TRUE(WaitForFile(Out(name), 10s)) << m_service->Log();
        m_leftovers.push_back(static_cast<pid_t>(std::stoi(test::ReadFile(Out(name)))));
    };
    ASSERT_NO_FATAL_FAILURE(startRunning(kNobody, "first"));
    ASSERT_NO_FATAL_FAILURE(startRunning(kNobody, "second"));
    EXPECT_EQ(Ask(Request(prog, "prog exit 0"), kNobody), overBudget);  // nobody's share is taken
    // Brings the total to three copies while this account holds one, below its own limit.
    ASSERT_NO_FATAL_FAILURE(startRunning(other, "third"));
    // This account holds no copy at all, so its refusal can come only from the total.
    EXPECT_EQ(Ask(Request(prog, "prog exit 0"), third), overBudget);  // the total is taken
    EXPECT_EQ(Ask(Request(prog, "prog exit 0")), overBudget);         // for root too
    // Two refusals name the user's limit, the sparse file and kNobody's third copy, and the two
    // after them name the total.
    EXPECT_TRUE(WaitForLog("bytes each user may have in flight (uid 65534", 2)) << m_service->Log();
    EXPECT_TRUE(WaitForLog("bytes in flight (", 2)) << m_service->Log();

    // A program that ends gives its copy's bytes back.
    ASSERT_EQ(::kill(m_leftovers.front(), SIGKILL), 0);
    std::string reply;
    // Waiting for the reply makes sure that the program has ended before the next request; asking
    // at once would race with that. Afterwards kNobody holds one copy and the total is two, so
    // both limits have room again.
    ASSERT_EQ(running.front()->Receive(reply, 10s), Outcome::Reply);
    EXPECT_EQ(reply, Reply(0, 128 + SIGKILL));
    EXPECT_EQ(Ask(Request(prog, "prog exit 5"), kNobody), Reply(0, 5));
}

TEST_F(ServiceProcessTest, RefusesToStartOnAnUnsafeOrInvalidSetup) {
    // A case breaks one thing in an otherwise valid setup, and `logged` must appear in the log, so
    // a start that fails for some unrelated reason does not pass.
    const struct {
        const char* name;
        std::vector<std::string> environment;
        unsigned folderMode;
        bool regularFileAtSocket;
        const char* logged;
    } cases[] = {
        {"socket folder others may change", {}, 0777, false, "socket folder"},
        {"a file in the socket's place", {}, 0755, true, "is not a socket"},
        {"a setting out of range",
         {"QUILLOMATICS_UPDSVC_MAX_WORKERS=0"},
         0755,
         false,
         "QUILLOMATICS_UPDSVC_MAX_WORKERS"},
        {"a budget out of range",
         {"QUILLOMATICS_UPDSVC_MAX_BYTES_IN_FLIGHT_PER_USER=0"},
         0755,
         false,
         "QUILLOMATICS_UPDSVC_MAX_BYTES_IN_FLIGHT_PER_USER"},
        {"relative socket path", {"QUILLOMATICS_UPDSVC_SOCKET=run/x"}, 0755, false, "absolute"},
        {"no session table",
         {"QUILLOMATICS_UPDSVC_SESSION_TABLE=/nonexistent/table"},
         0755,
         false,
         "session table"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A folder for each case keeps a changed mode or a planted file from affecting the next
        // one.
        const std::string folder = m_base + "/case" + std::to_string(++n);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((folder + "/run").c_str(), 0755), 0);
        ::chmod((folder + "/run").c_str(), c.folderMode);
        const std::string socket = folder + "/run/sock";
        if (c.regularFileAtSocket) test::WriteFile(socket, "keep me");
        std::vector<std::string> environment = c.environment;
        // Added after the case's own settings. The case with a missing table therefore depends on
        // its earlier entry being the one the service reads.
        environment.push_back("QUILLOMATICS_UPDSVC_SESSION_TABLE=" + m_base + "/sessions");
        ServiceProcess service({folder, socket, environment, std::nullopt});
        EXPECT_FALSE(service.Start()) << c.name;
        // The process must end by itself with status 1, not just fail to answer on the socket.
        EXPECT_EQ(service.WaitForExit(5s), 1) << c.name;
        EXPECT_NE(service.Log().find(c.logged), std::string::npos) << c.name << ": " << service.Log();
        // The service must not clear the path by deleting what is there, so the file's content has
        // to survive.
        if (c.regularFileAtSocket) {
            EXPECT_EQ(test::ReadFile(socket), "keep me");
        }
    }

    // A second service on the socket of a running one leaves it alone.
    const std::string prog = Signed("prog");
    ASSERT_NO_FATAL_FAILURE(StartService());
    const std::string folder = m_base + "/second";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // A folder of its own, but the socket path of the service that is already running.
    ServiceProcess second(
        {folder, m_socket, {"QUILLOMATICS_UPDSVC_SESSION_TABLE=" + m_base + "/sessions"}, std::nullopt});
    EXPECT_FALSE(second.Start());
    EXPECT_EQ(second.WaitForExit(5s), 1);
    EXPECT_NE(second.Log().find("already listens"), std::string::npos) << second.Log();
    // The first service still answers on the path, so the second neither removed the socket file
    // nor put its own in its place.
    EXPECT_EQ(Ask(Request(prog, "prog exit 2")), Reply(0, 2));
}

}  // namespace
}  // namespace updsvc
