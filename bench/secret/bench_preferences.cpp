// A widget of 50 preferences, 5 of them secure: ZebSavePreferences with every value changed, with
// no value changed, and ZebLoadPreferences - once with the secure values in a Secret Service
// (gnome-keyring on a private bus started here) and once in their scrambled registry form.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "SecretServiceHost.h"
#include "core/ZebPreferences.h"
#include "core/ZebWidgetRuntime.h"
#include "platform/secret/ZebLibsecretStore.h"

namespace {

// Times saving and loading through one widget per benchmark, with the storage chosen by a
// process-wide setting. The main function points the configuration at a temporary folder, tries to
// bring up the private service and runs the benchmarks; each calls Use before it builds and saves
// its Widget. Widget names differ by benchmark and storage, which keeps their stored values apart.
// Without the service, its variants are skipped and the scrambled ones still run.
constexpr int kPreferences = 50;
constexpr int kSecureEvery = 10;  // 5 of 50

// Borrowed from main, where the store is a local; null means no service could be reached.
ZebLibsecretStore* g_secretService = nullptr;

class Widget {
public:
    explicit Widget(const char* name) {
        m_runtime.SetWidgetName(QZString(name));
        for (int i = 0; i < kPreferences; ++i) {
            auto preference = std::make_unique<ZebPreference>();
            // Indexes 0, 10, 20, 30 and 40 are secure.
            preference->SetSecure(i % kSecureEvery == 0);
            preference->SetDefaultValue(QZString("default"));
            m_runtime.GetPreferences().AddNamedPreference(QZString::Format("pref%02d", i),
                                                          std::move(preference));
        }
        SetValues(0);
    }
    void SetValues(long round) {
        for (int i = 0; i < kPreferences; ++i) {
            // The round is part of the text, so a new round changes every value: "value 3 of round
            // 1" becomes "value 3 of round 2".
            m_runtime.GetPreferences().GetPreference(i)->SetValue(
                QZString::Format("value %d of round %ld", i, round));
        }
    }
    ZebWidgetRuntime& Runtime() { return m_runtime; }

private:
    ZebWidgetRuntime m_runtime;
};

void Use(benchmark::State& state, bool secretService) {
    // Set on every call, because the previous benchmark may have left the other storage selected.
    ZebSetSecretStore(secretService ? g_secretService : nullptr);
    if (secretService && g_secretService == nullptr) state.SkipWithError("no private Secret Service");
}

void BM_SaveChanged(benchmark::State& state, bool secretService) {
    Use(state, secretService);
    Widget widget(secretService ? "BenchSaveChangedSS" : "BenchSaveChanged");
    long round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        widget.SetValues(++round);
        state.ResumeTiming();
        ZebSavePreferences(widget.Runtime());
    }
}

void BM_SaveUnchanged(benchmark::State& state, bool secretService) {
    Use(state, secretService);
    Widget widget(secretService ? "BenchSaveSameSS" : "BenchSaveSame");
    // This save stores the values first, so the timed ones find nothing changed.
    ZebSavePreferences(widget.Runtime());
    for (auto _ : state) ZebSavePreferences(widget.Runtime());
}

void BM_Load(benchmark::State& state, bool secretService) {
    Use(state, secretService);
    Widget widget(secretService ? "BenchLoadSS" : "BenchLoad");
    ZebSavePreferences(widget.Runtime());
    for (auto _ : state) ZebLoadPreferences(widget.Runtime());
}

BENCHMARK_CAPTURE(BM_SaveChanged, scrambled, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveChanged, secret_service, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveUnchanged, scrambled, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveUnchanged, secret_service, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, scrambled, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, secret_service, true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The settings store and the keyring live in a throwaway folder, never the user's.
    const char* tmpdir = getenv("TMPDIR");
    // A relative TMPDIR is passed over, since XDG folders must be absolute paths.
    std::string pattern =
        std::string(tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp") + "/qzbench-prefs-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const std::string root = pattern;
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    int status = 0;
    {
        // The inner block destroys the store and then the host before the folder is removed.
        SecretServiceHost host;
        ZebLibsecretStore store;
        const std::string missing = SecretServiceHost::MissingPrograms();
        if (!missing.empty()) {
            std::fprintf(stderr, "Secret Service benchmarks skipped: %s\n", missing.c_str());
        } else if (!host.StartBus() || (host.UseBus(), !host.StartKeyring())) {
            std::fprintf(stderr, "Secret Service benchmarks skipped: %s\n", host.Error().c_str());
        } else if (store.IsAvailable()) {
            // If the store isn't available, nothing is printed here; the pointer stays null and
            // Use reports the skip.
            g_secretService = &store;
        }
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            // Sets the status instead of returning, so the clean-up below still runs.
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        benchmark::Shutdown();
        // Both pointers are cleared while the store still exists, since it is destroyed at the end
        // of this block.
        ZebSetSecretStore(nullptr);
        g_secretService = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}
