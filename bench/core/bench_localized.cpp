// Looks up 100 000 localised texts through ZebLocalizedString, side by side with a bare
// std::unordered_map<std::string, std::string> that holds the same pairs, in the same order of keys.
// Both hand back a copy of the text. The strings file is written to a temporary Resources folder
// and loaded once, before the timing starts; the settings store lives in a temporary folder too.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ZebFolders.h"
#include "core/ZebLocalizedString.h"
#include "core/ZebUILocale.h"

namespace fs = std::filesystem;

namespace {

// Generates a fixed list of key and text pairs, writes it as a German strings file and times the
// same random sequence of lookups through both containers. TheFixture does this work on its first
// call and hands the same data to both benchmarks, to the folder host and to main. The folder host
// leads the engine to the generated Resources folder and the locale host reports a German system,
// so both have to be installed before the first lookup. main deletes the temporary folder once the
// runs are over.
constexpr int kPairs = 1000;
constexpr int kLookups = 100000;

struct Fixture {
    fs::path root;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<int> order;  // kLookups indexes into pairs
};

// Texts of the lengths engine texts have (a menu item to a sentence), in German.
std::pair<std::string, std::string> MakePair(int i, std::mt19937& random) {
    // The two word tables run in parallel: index k picks an English word here and its German
    // counterpart below. Both need 14 entries, the number written out where k is drawn.
    static const char* const kWords[] = {"Widget", "window", "preferences", "could",   "not",
                                         "be",     "opened", "the",         "version", "Trash",
                                         "items",  "folder", "level",       "opacity"};
    // The literal for the seventh word is split after the two UTF-8 bytes, because a hex escape
    // takes in every hex digit that follows and would swallow the two letters f.
    static const char* const kWords2[] = {"Widget",
                                          "Fenster",
                                          "Einstellungen",
                                          "konnte",
                                          "nicht",
                                          "werden",
                                          "ge\xC3\xB6"
                                          "ffnet",
                                          "die",
                                          "Version",
                                          "Papierkorb",
                                          "Objekte",
                                          "Ordner",
                                          "Ebene",
                                          "Deckkraft"};
    // The remainder is 0 to 8, so a text has 2 to 10 words after its number.
    const int words = 2 + static_cast<int>(random() % 9);
    // The number keeps the keys distinct even when the same words are drawn. For i = 7 and the
    // word indexes 1 and 7, the key is "Text 7 window the." and the text "Text 7 Fenster die."
    std::string key = "Text " + std::to_string(i);
    std::string value = "Text " + std::to_string(i);
    for (int w = 0; w < words; ++w) {
        const std::size_t k = random() % 14;
        key += std::string(" ") + kWords[k];
        value += std::string(" ") + kWords2[k];
    }
    return {key + ".", value + "."};
}

const Fixture& TheFixture() {
    static const Fixture fixture = [] {
        Fixture f;
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp overwrites the six X in this buffer, so
        // afterwards the string holds the name of the folder that was made.
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qz-bench-texts-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        f.root = pattern;
        ::setenv("XDG_CONFIG_HOME", (f.root / "config").c_str(), 1);
        // The fixed seed gives the same texts and the same lookup order in each run, which keeps
        // results comparable.
        std::mt19937 random(7);
        fs::create_directories(f.root / "Resources" / "de");
        // The stream is local to the lambda, so the file is flushed and closed when the lambda
        // returns, before a caller can look up a text.
        std::ofstream file(f.root / "Resources" / "de" / "Localizable.strings");
        for (int i = 0; i < kPairs; ++i) {
            f.pairs.push_back(MakePair(i, random));
            // None of the words holds a quote or a backslash, so the pairs need no escaping.
            file << '"' << f.pairs.back().first << "\" = \"" << f.pairs.back().second << "\";\n";
        }
        for (int i = 0; i < kLookups; ++i) f.order.push_back(static_cast<int>(random() % kPairs));
        return f;
    }();
    return fixture;
}

class BenchFolders final : public ZebFolderHost {
public:
    QZString GetFolderPath(int) override { return QZString(); }
    QZString GetResourcesFolder() override { return QZString((TheFixture().root / "Resources").c_str()); }
};

class BenchLocale final : public ZebUILocaleHost {
public:
    QZString GetSystemUILocale() override { return QZString("de_DE"); }
};

void BM_ZebLocalizedString(benchmark::State& state) {
    const Fixture& f = TheFixture();
    // The hosts are registered by address and stay registered when this function returns, so they
    // are static rather than locals of one run.
    static BenchFolders folders;
    static BenchLocale locale;
    ZebSetFolderHost(&folders);
    ZebSetUILocaleHost(&locale);
    std::vector<QZString> keys;
    for (const auto& pair : f.pairs) keys.emplace_back(pair.first.c_str());
    // This untimed lookup also proves that the German text is found; otherwise the benchmark would
    // time something else than the lookups it is named for.
    if (ZebLocalizedString(keys[0]).ToStdString() != f.pairs[0].second) {
        state.SkipWithError("the strings file did not load");
        return;
    }
    for (auto _ : state) {
        for (int index : f.order) {
            QZString text = ZebLocalizedString(keys[static_cast<std::size_t>(index)]);
            benchmark::DoNotOptimize(text.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_StdUnorderedMap(benchmark::State& state) {
    const Fixture& f = TheFixture();
    std::unordered_map<std::string, std::string> map(f.pairs.begin(), f.pairs.end());
    std::vector<std::string> keys;
    for (const auto& pair : f.pairs) keys.push_back(pair.first);
    for (auto _ : state) {
        for (int index : f.order) {
            const auto found = map.find(keys[static_cast<std::size_t>(index)]);
            // Each index refers to a pair that is in the map, so the fallback to the key does not
            // come into play here. The assignment makes the copy that is being timed.
            std::string text = found != map.end() ? found->second : keys[static_cast<std::size_t>(index)];
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

BENCHMARK(BM_ZebLocalizedString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdUnorderedMap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The call returns the fixture the benchmarks used. With an error code passed in, a failed
    // removal does not change the exit status.
    fs::remove_all(TheFixture().root, ignored);
    return 0;
}
