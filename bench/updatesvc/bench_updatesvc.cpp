// The update service's costs, each beside its peer in the same run:
// - checking a signed 64 MB program (read once into a sealed copy, MD5 over the signed part, the
//   DSA check) against `openssl dgst -md5` of the same file: MD5 over the bytes is the limit;
// - requests per second through the real tovUpdSv for a small signed program that exits at once,
//   with 1 and with 16 clients at once.
// Each benchmark is repeated (7 times unless --benchmark_repetitions says otherwise); the end of
// the output gives the medians and the ratio of the check to openssl.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/updatesvc/support/RunProgram.h"
#include "tests/updatesvc/support/ServiceClient.h"
#include "tests/updatesvc/support/ServiceProcess.h"
#include "tests/updatesvc/support/TestFiles.h"
#include "tests/updatesvc/support/TestSigner.h"
#include "updatesvc/server/Protocol.h"
#include "updatesvc/sig/VerifiedProgram.h"

extern char** environ;

namespace {

using updsvc::test::TestSigner;

constexpr std::size_t kProgramBytes = 64ULL * 1024 * 1024;

// Files and the running service, made on first use and removed at exit.
class Fixture {
public:
    static Fixture& Get() {
        static Fixture fixture;
        return fixture;
    }
    ~Fixture() {
        service.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    const std::string& BigProgram() {
        if (bigProgram.empty()) {
            bigProgram = folder + "/big";
            updsvc::test::WriteFile(bigProgram, TestSigner::TestKey().SignBinary(
                                                    updsvc::test::PseudoRandomBytes(kProgramBytes, 9)));
        }
        return bigProgram;
    }

    // The service with a signed copy of /bin/true; "" when it cannot run.
    const std::string& Socket() {
        if (!service && updsvc::BuiltInKeyIsTestKey()) {
            const std::string program = folder + "/true";
            updsvc::test::WriteFile(program,
                                    TestSigner::TestKey().SignBinary(updsvc::test::ReadFile("/bin/true")));
            request = updsvc::test::ServiceClient::Request(program, "true");
            std::filesystem::create_directory(folder + "/run");
            socket = folder + "/run/tovUpdSv";
            service = std::make_unique<updsvc::test::ServiceProcess>(updsvc::test::ServiceProcess::Options{
                folder, socket, {"QUILLOMATICS_UPDSVC_MAX_WORKERS_PER_USER=64"}, std::nullopt});
            if (!service->Start()) socket.clear();
        }
        return socket;
    }

    std::string request;

private:
    Fixture() {
        const char* tmpdir = std::getenv("TMPDIR");
        std::string templ =
            std::string(tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp") + "/updsvc-bench-XXXXXX";
        if (::mkdtemp(templ.data()) != nullptr) folder = templ;
    }

    std::string folder;
    std::string bigProgram;
    std::string socket;
    std::unique_ptr<updsvc::test::ServiceProcess> service;
};

void BM_CheckSigned64MB(benchmark::State& state) {
    if (!updsvc::BuiltInKeyIsTestKey()) {
        state.SkipWithError("the service trusts another key than the test key");
        return;
    }
    const std::string& path = Fixture::Get().BigProgram();
    for (auto _ : state) {
        updsvc::VerifiedProgram::Failure failure;
        auto program = updsvc::VerifiedProgram::Load(path, 1ULL << 30, failure);
        if (!program) {
            state.SkipWithError("the signed file did not verify");
            break;
        }
        benchmark::DoNotOptimize(program->Descriptor());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kProgramBytes));
}
BENCHMARK(BM_CheckSigned64MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpensslDgstMd5(benchmark::State& state) {
    if (updsvc::test::FindProgram("openssl").empty()) {
        state.SkipWithError("openssl is not installed");
        return;
    }
    const std::string& path = Fixture::Get().BigProgram();
    for (auto _ : state) {
        if (updsvc::test::RunProgram({"openssl", "dgst", "-md5", "-out", "/dev/null", path}) != 0) {
            state.SkipWithError("openssl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kProgramBytes));
}
BENCHMARK(BM_OpensslDgstMd5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Requests(benchmark::State& state) {
    // The first thread starts the service; the others wait at the loop's start for it.
    const std::string socket = Fixture::Get().Socket();
    if (socket.empty()) {
        state.SkipWithError("the service did not start (it must trust the test key)");
        return;
    }
    const std::string expected = updsvc::test::ServiceClient::Reply(updsvc::kStatusEnded, 0);
    for (auto _ : state) {
        if (updsvc::test::AskService(socket, Fixture::Get().request) != expected) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Requests)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps the medians of the repeated runs for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name != "median" || run.error_occurred) continue;
            const std::string name = run.run_name.str();
            medianMs[name] = run.GetAdjustedRealTime();
            auto items = run.counters.find("items_per_second");
            if (items != run.counters.end()) perSecond[name] = items->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medianMs;
    std::map<std::string, double> perSecond;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    std::string repetitions = "--benchmark_repetitions=7";
    if (!repetitionsGiven) args.push_back(repetitions.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& ms = reporter.medianMs;
    auto check = ms.find("BM_CheckSigned64MB/real_time");
    auto openssl = ms.find("BM_OpensslDgstMd5/real_time");
    std::printf("\nmedians:\n");
    if (check != ms.end() && openssl != ms.end())
        std::printf("  check of a signed 64 MB file %.1f ms, openssl dgst -md5 %.1f ms, ratio %.2f\n",
                    check->second, openssl->second, check->second / openssl->second);
    for (const auto& [name, rate] : reporter.perSecond)
        std::printf("  %s: %.0f requests/s\n", name.c_str(), rate);
    return 0;
}
