#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef QZ_TEST_DATA_DIR
#define QZ_TEST_DATA_DIR "."
#endif

namespace qztest {
namespace {
std::string g_root;
bool g_ownsRoot = false;
int g_counter = 0;

// Names the private root for the processes the test process starts again as itself.
constexpr const char* kRootVariable = "QZTEST_PRIVATE_ROOT";

// A death test of the "threadsafe" style runs its statement in a fresh start of the test binary,
// which passes through this main again. It may end by exit or a signal, never reaching the
// tear-down.
bool IsDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

void MakeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + path);
}

// The other live processes that work in this process's private folders: whatever the tests
// started inherited the variable naming them (a zombie has no environment left and writes nothing).
std::vector<pid_t> ProcessesInRoot(const std::string& root) {
    std::vector<pid_t> result;
    const std::string marker = std::string(kRootVariable) + "=" + root;
    const pid_t self = ::getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == self) continue;
        std::ifstream file(entry.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(file, variable, '\0')) {
            if (variable == marker) {
                result.push_back(pid);
                break;
            }
        }
    }
    return result;
}

// Ends whatever the tests left running, so that nothing writes into the private folders after
// their removal (an orphaned widget process saves its settings as it notices its manager gone).
// Asked politely first; what is still there after two seconds is killed.
void EndLeftoverProcesses(const std::string& root) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    bool reported = false;
    for (;;) {
        const std::vector<pid_t> left = ProcessesInRoot(root);
        if (left.empty()) return;
        const auto waited = Clock::now() - start;
        if (waited > std::chrono::seconds(10)) {
            std::fprintf(stderr, "test process: %zu processes would not end\n", left.size());
            return;
        }
        if (!reported)
            std::fprintf(stderr, "test process: ending %zu processes the tests left running\n", left.size());
        reported = true;
        for (const pid_t pid : left) {
            ::kill(pid, waited > std::chrono::seconds(2) ? SIGKILL : SIGTERM);
            ::waitpid(pid, nullptr, WNOHANG);  // one of this process's own children
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
}  // namespace

void SetUpPrivateHome() {
    if (!g_root.empty()) return;
    const char* inherited = std::getenv(kRootVariable);
    if (IsDeathTestChild() && inherited != nullptr && *inherited == '/') {
        // The child works in its parent's folders (HOME and XDG_* point there already), which the
        // parent removes when it ends; a folder of its own would be left behind.
        g_root = inherited;
        g_ownsRoot = false;
        return;
    }
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/qztest-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    g_root = templ;
    g_ownsRoot = true;
    ::setenv(kRootVariable, g_root.c_str(), 1);
    const struct {
        const char* var;
        const char* sub;
    } dirs[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "run"},
    };
    for (const auto& d : dirs) {
        std::filesystem::create_directories(g_root + "/" + d.sub);
        ::chmod((g_root + "/" + d.sub).c_str(), 0700);
        ::setenv(d.var, (g_root + "/" + d.sub).c_str(), 1);
    }
    MakeDir(g_root + "/tmp");
}

void ApplyEnvironment(const char* lines) {
    std::string text = lines ? lines : "";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0)
            ::setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 0);
        start = end + 1;
    }
}

void TearDownPrivateHome() {
    if (g_root.empty()) return;
    const char* keep = std::getenv("QUILLOMATICS_KEEP_TEST_HOME");
    if (g_ownsRoot) EndLeftoverProcesses(g_root);
    if (g_ownsRoot && !(keep && std::string(keep) == "1")) {
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    }
    g_root.clear();
}

const std::string& PrivateRoot() { return g_root; }

std::string MakeTempDir(const std::string& hint) {
    std::string path =
        g_root + "/tmp/" + hint + "-" + std::to_string(::getpid()) + "-" + std::to_string(++g_counter);
    std::filesystem::create_directories(path);
    return path;
}

std::string SourceDir() { return QZ_TEST_DATA_DIR; }

}  // namespace qztest
