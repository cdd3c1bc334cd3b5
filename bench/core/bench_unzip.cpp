// Unpacks a 20 MB bundle of 500 files (text-like data, in nested folders) with CUnzipper, side by
// side with Info-ZIP's `unzip -q` unpacking the same archive into an equal, fresh folder, and
// through the widget record's unpack (hidden folder, swap into place, description search). Both write into
// the page cache; the folder of one iteration is removed outside the timing. `unzip` runs as a child process,
// so both are timed by the wall clock.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "core/CUnzipper.h"
#include "core/ZebFolders.h"
#include "core/ZebWidget.h"
#include "tests/core/ZipWriter.h"

// Builds one archive of generated files and times three ways of unpacking it. TheBundle writes the
// archive on its first call, ahead of the timed loop, and later calls share it. Each iteration
// clears its target folder with the clock stopped and then unpacks from scratch; the first failure
// ends that benchmark with an error. main removes the folder that holds the archive and the
// output.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 500;
constexpr std::size_t kBundleBytes = 20u << 20;

// unpackedBytes counts the data inside the files, not the size of the archive, so the reported
// rates are rates of unpacked data.
struct Bundle {
    fs::path folder;
    fs::path archive;
    std::uint64_t unpackedBytes = 0;
};

std::string SampleData(std::mt19937& random, std::size_t size) {
    static const char* const kWords[] = {
        "widget",   "window", "image",  "text", "opacity", "hOffset", "vOffset", "onMouseUp", "preferences",
        "function", "var",    "return", "=",    "{",       "}",       ";",       "\n",        "\t"};
    std::string data;
    // A round adds at most 14 bytes, the 11 of the longest word and 3 more, so the text ends at
    // most 13 bytes over size. The 16 spare bytes therefore rule out a reallocation.
    data.reserve(size + 16);
    // Both ends of the distribution are inclusive, hence the minus one.
    std::uniform_int_distribution<int> word(0, static_cast<int>(std::size(kWords)) - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    while (data.size() < size) {
        data += kWords[word(random)];
        data += ' ';
        // A few bytes of noise keep the ratio near that of real widget files.
        data += static_cast<char>(byte(random));
        data += static_cast<char>(byte(random));
    }
    // Cuts off what the last round added beyond the requested size.
    data.resize(size);
    return data;
}

const Bundle& TheBundle() {
    static const Bundle bundle = [] {
        Bundle made;
        std::string pattern = (fs::temp_directory_path() / "qz-bench-unzip-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        made.folder = pattern;
        made.archive = made.folder / "Bench.widget";
        std::mt19937 random(20);
        std::vector<qztest::ZipEntry> entries;
        for (int i = 0; i < kFiles; ++i) {
            // Every third file goes to Images, the others to Scripts, and each run of 50 files
            // shares a part number: file 75 becomes Images/part1/file75.dat.
            const std::string name = "Bench.widget/Contents/" +
                                     std::string(i % 3 == 0 ? "Images/" : "Scripts/") + "part" +
                                     std::to_string(i / 50) + "/file" + std::to_string(i) + ".dat";
            entries.push_back(qztest::FileEntry(name, SampleData(random, kBundleBytes / kFiles)));
            // The division rounds down to 41943 bytes a file, so the total is 20971500, 20 bytes
            // short of kBundleBytes. Adding up the real sizes keeps the rate exact.
            made.unpackedBytes += kBundleBytes / kFiles;
        }
        if (!qztest::WriteZip(made.archive.string(), entries)) std::abort();
        return made;
    }();
    return bundle;
}

// Removes what the previous iteration unpacked and returns the path without creating the folder,
// so the unpacker has to make it. In the first iteration there is nothing to remove, which is not
// an error.
fs::path FreshOutput(const Bundle& bundle) {
    const fs::path out = bundle.folder / "out";
    std::error_code error;
    fs::remove_all(out, error);
    return out;
}

void BM_CUnzipper(benchmark::State& state) {
    const Bundle& bundle = TheBundle();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = FreshOutput(bundle);
        state.ResumeTiming();
        // The object is created and destroyed inside the timed part, so opening and closing the
        // archive count as well.
        CUnzipper unzipper;
        if (!unzipper.OpenZip(QZString(bundle.archive.c_str())) || !unzipper.UnzipTo(QZString(out.c_str()))) {
            state.SkipWithError(unzipper.GetLastError().c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bundle.unpackedBytes));
    state.SetLabel("archive of " + std::to_string(fs::file_size(bundle.archive) >> 10) + " KiB");
}
BENCHMARK(BM_CUnzipper)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipCommand(benchmark::State& state) {
    const Bundle& bundle = TheBundle();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = FreshOutput(bundle);
        // The argument array takes pointers to writable characters, so the paths are copied into
        // local strings that outlive the spawn and the wait.
        std::string archive = bundle.archive.string();
        std::string folder = out.string();
        char unzip[] = "unzip";
        char quiet[] = "-q";
        char into[] = "-d";
        char* argv[] = {unzip, quiet, archive.data(), into, folder.data(), nullptr};
        state.ResumeTiming();
        pid_t pid = 0;
        int status = 0;
        // The order matters: the process is waited for only if it was started, and its exit code
        // is read only if it ended normally. posix_spawnp reports failure through its return
        // value, and any nonzero exit code of unzip counts as a failure.
        if (::posix_spawnp(&pid, "unzip", nullptr, nullptr, argv, environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("unzip -q failed (is Debian's unzip installed?)");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bundle.unpackedBytes));
}
BENCHMARK(BM_UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The open path's unpack: CUnzipper into a hidden folder below the unpack root, the swap into place
// and the search for the description.
class BenchFolders final : public ZebFolderHost {
public:
    // The host registers itself on construction and clears the registration on destruction, so the
    // engine can ask for folders only while this object lives.
    explicit BenchFolders(std::string localData) : m_localData(std::move(localData)) {
        ZebSetFolderHost(this);
    }
    ~BenchFolders() override { ZebSetFolderHost(nullptr); }
    // Just the local data folder has a path; every other kind gives an empty string.
    QZString GetFolderPath(int kind) override {
        return kind == kZebFolderLocalAppData ? QZString(m_localData.c_str()) : QZString();
    }
    QZString GetResourcesFolder() override { return QZString(); }

private:
    std::string m_localData;
};

void BM_ZebWidgetUnpack(benchmark::State& state) {
    const Bundle& bundle = TheBundle();
    BenchFolders folders((bundle.folder / "data").string());
    // This has to be the folder Unpack fills below the local data folder. With another path the
    // removal would find nothing, and later iterations would replace an existing widget instead of
    // unpacking into a free place.
    const fs::path destination = bundle.folder / "data/Tessivar/Quillomatics/Bench.widget";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code error;
        fs::remove_all(destination, error);
        state.ResumeTiming();
        QZString description;
        try {
            (void)ZebWidget::Unpack(QZString(bundle.archive.c_str()), description);
        } catch (const ZebWidget::WidgetNotFound& notFound) {
            // A failed unpack arrives as an exception, which is caught here so that the remaining
            // benchmarks still run.
            state.SkipWithError(notFound.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(description);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bundle.unpackedBytes));
}
BENCHMARK(BM_ZebWidgetUnpack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(TheBundle().folder, error);
    return 0;
}
