// Moves 10 000 small files into the Trash through the engine (ZebMoveToRecycleBin, one call for
// all of them), side by side with `gio trash` given the same number of files in one run, each on a
// fresh tree of equal files. Both put them into the same home trash ($XDG_DATA_HOME/Trash in a
// temporary folder on the tree's own volume, so nothing is copied), which is emptied between
// iterations outside the timing. gio runs with its local file system only, as the engine does.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/utilities/ZebTrash.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr int kFiles = 10000;

const fs::path& Root() {
    static const fs::path root = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qz-bench-trash-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        const fs::path path(pattern);
        ::setenv("HOME", (path / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path / "home" / "data").c_str(), 1);
        ::setenv("GIO_USE_VFS", "local", 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        fs::create_directories(path / "home" / "data");
        return path;
    }();
    return root;
}

// A fresh tree of kFiles files of 100 bytes; their paths.
std::vector<std::string> MakeTree() {
    const fs::path tree = Root() / "tree";
    fs::remove_all(tree);
    fs::create_directories(tree);
    const std::string content(100, 'x');
    std::vector<std::string> paths;
    paths.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        paths.push_back((tree / ("file-" + std::to_string(i) + ".txt")).string());
        std::ofstream(paths.back()) << content;
    }
    return paths;
}

void EmptyTrash() { fs::remove_all(Root() / "home" / "data" / "Trash"); }

bool Gio(const std::vector<std::string>& paths) {
    std::vector<std::string> args = {"gio", "trash", "--"};
    args.insert(args.end(), paths.begin(), paths.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "gio", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_EngineMoveToTrash(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        EmptyTrash();
        const std::vector<std::string> paths = MakeTree();
        std::vector<QZString> items(paths.begin(), paths.end());
        state.ResumeTiming();
        if (!ZebMoveToRecycleBin(items)) state.SkipWithError("the engine did not trash every file");
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_GioTrash(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        EmptyTrash();
        const std::vector<std::string> paths = MakeTree();
        state.ResumeTiming();
        if (!Gio(paths)) state.SkipWithError("gio trash failed (is libglib2.0-bin installed?)");
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(BM_EngineMoveToTrash)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GioTrash)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Root();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    return 0;
}
