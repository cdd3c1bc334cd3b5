// The script services beside their peers, in one run:
// - a 10 MB GET from a loopback HTTP/1.1 server through QZWebRequest (as result text, and into an
//   output file) against the curl command line tool fetching the same body (to /dev/null, and to a
//   file);
// - 100 asynchronous 10 KB fetches started together, completed through the user-interface-thread
//   queue (fetches per second);
// - runCommand of "true" (ZebRunCommand) against a bare posix_spawn of /bin/sh -c true and waitpid.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/QZRef.h"
#include "script/services/QZWebRequest.h"
#include "script/services/ZebRunCommand.h"
#include "script/services/ZebUIThread.h"
#include "tests/scriptservices/LoopbackHttpServer.h"

// Times each service beside its peer, with every fetch going to one server made on first use. The
// fetch benchmarks ask for its URL before their timed loop, which keeps its start out of the
// figures. The peers run as child processes with this process's environment. The asynchronous
// benchmark acts as the user-interface thread too and drains the completion queue itself.
extern char** environ;

namespace {

constexpr std::size_t kLargeBody = 10u * 1024u * 1024u;
constexpr std::size_t kSmallBody = 10u * 1024u;
constexpr int kConcurrent = 100;

service_test::LoopbackHttpServer& Server() {
    // The server is never deleted, so no destructor stops it while static objects are torn down at
    // exit.
    static service_test::LoopbackHttpServer* server = [] {
        // curl honours these variables and inherits them through environ; left set, they could
        // send a loopback request to a proxy.
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        auto* s = new service_test::LoopbackHttpServer;
        std::string large(kLargeBody, 'x');
        // Puts a newline at indexes 79, 159 and so on without changing the length: 131072 lines of
        // 80 bytes, the last ending on the final byte.
        for (std::size_t i = 79; i < large.size(); i += 80) large[i] = '\n';
        s->Route("/large", {.body = large});
        s->Route("/small", {.body = std::string(kSmallBody, 's')});
        return s;
    }();
    return *server;
}

// The process id keeps simultaneous runs apart. Both file benchmarks get the same path, so each
// removes the file after its loop.
std::string OutputPath() {
    const char* tmp = std::getenv("TMPDIR");
    return (std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
            ("bench_scriptservices_" + std::to_string(::getpid()) + ".out"))
        .string();
}

// Starts the program with the arguments and waits for it; its exit status.
int SpawnAndWait(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn searches no PATH, so the first argument has to be a path to the program.
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // This is the raw wait status, not the exit code: on Linux a program that exits with 22 gives
    // 5632 (22 * 256). Zero means a normal exit with code 0, the one value the callers test for.
    return status;
}

void BM_QZWebRequestGet10MB(benchmark::State& state) {
    const std::string url = Server().Url("/large");
    for (auto _ : state) {
        auto request = QZRef<QZWebRequest>::Make(QZString(url.c_str()));
        const QZString& result = request->FetchSync();
        if (static_cast<std::size_t>(result.GetByteLength()) != kLargeBody) state.SkipWithError("short body");
        benchmark::DoNotOptimize(result.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBody));
}
// Wall time drives the iteration count and the rate; the default, the calling thread's CPU time,
// would miss work done in other threads or in a child process such as curl.
BENCHMARK(BM_QZWebRequestGet10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlToolGet10MB(benchmark::State& state) {
    const std::string url = Server().Url("/large");
    for (auto _ : state) {
        if (SpawnAndWait({"/usr/bin/curl", "-s", "-o", "/dev/null", url}) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBody));
}
BENCHMARK(BM_CurlToolGet10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QZWebRequestGet10MBToFile(benchmark::State& state) {
    const std::string url = Server().Url("/large");
    const std::string path = OutputPath();
    for (auto _ : state) {
        auto request = QZRef<QZWebRequest>::Make(QZString(url.c_str()));
        request->SetOutputFile(QZString(path.c_str()));
        // With an output file the body must not come back as text, so success is an empty result
        // together with status 200.
        if (!request->FetchSync().IsEmpty() || request->GetStatus() != 200)
            state.SkipWithError("fetch failed");
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBody));
}
BENCHMARK(BM_QZWebRequestGet10MBToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlToolGet10MBToFile(benchmark::State& state) {
    const std::string url = Server().Url("/large");
    const std::string path = OutputPath();
    for (auto _ : state) {
        if (SpawnAndWait({"/usr/bin/curl", "-s", "-o", path, url}) != 0) state.SkipWithError("curl failed");
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBody));
}
BENCHMARK(BM_CurlToolGet10MBToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Only status 200 counts. Any other outcome leaves the count short, and the benchmark then waits
// out its deadline and reports an error.
void CountCompletion(QZWebRequest* request, void* user) {
    if (request->GetStatus() == 200) ++*static_cast<int*>(user);
}

// 100 fetches started together; the user-interface thread serves the queue until all are back.
void BM_QZWebRequest100Async10KB(benchmark::State& state) {
    const std::string url = Server().Url("/small");
    for (auto _ : state) {
        int completed = 0;
        std::vector<QZRef<QZWebRequest>> requests;
        for (int i = 0; i < kConcurrent; ++i) {
            requests.push_back(QZRef<QZWebRequest>::Make(QZString(url.c_str())));
            requests.back()->FetchAsync(&CountCompletion, &completed);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (completed < kConcurrent && std::chrono::steady_clock::now() < deadline) {
            // The wait is capped at 50 ms so that the deadline is checked again even when no
            // completion arrives; the queued tasks then run on this thread.
            ZebWaitForUIThreadTask(std::chrono::milliseconds(50));
            ZebRunUIThreadTasks();
        }
        if (completed < kConcurrent) state.SkipWithError("fetches did not complete");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kConcurrent));
}
BENCHMARK(BM_QZWebRequest100Async10KB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RunCommandTrue(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ZebRunCommand(QZString("true")));
}
BENCHMARK(BM_RunCommandTrue)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BarePosixSpawnTrue(benchmark::State& state) {
    for (auto _ : state) {
        if (SpawnAndWait({"/bin/sh", "-c", "true"}) != 0) state.SkipWithError("sh failed");
    }
}
BENCHMARK(BM_BarePosixSpawnTrue)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
