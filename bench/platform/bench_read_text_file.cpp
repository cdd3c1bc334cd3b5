// Decodes 10 MB texts (UTF-8, UTF-16 with a byte-order mark, windows-1252) through ZebReadTextFile,
// side by side with ICU's converter alone decoding the same file with its charset known in advance.
// Both read the file from the page cache in every iteration.
#include <benchmark/benchmark.h>

#include <unicode/ucnv.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ZebReadFile.h"

namespace {

// Builds three input files on first use, then times two ways of decoding them. Data goes from
// SampleText through Encode and FirstLines into files below Folder, and InputFor keeps the path,
// converter name and code page that belong to each. The benchmark argument, 0 to 2, is an index
// into that list, so the order of the writes in InputFor and of the names in KindName must agree.
// Both benchmarks fetch their input ahead of the loop, which keeps the one-time building out of
// the measured time.
constexpr std::size_t kTextBytes = 10 * 1024 * 1024;

const std::string& Folder() {
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "qz-bench-readfile-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the string's own writable buffer;
        // afterwards path holds the real folder name.
        if (mkdtemp(path.data()) == nullptr) {
            std::abort();
        }
        return path;
    }();
    return folder;
}

// Mostly ASCII prose with accented letters, as widget scripts and string tables are.
std::u16string SampleText() {
    const std::u16string line =
        u"Die Straße nach Zürich führt über den Paß; café, naïve, €12.50 — \"quoted\" text, numbers "
        u"0123456789.\n";
    std::u16string text;
    // The size counts UTF-16 units. windows-1252 spends one byte on each of them, the least of the
    // three encodings, so even that text reaches the limit.
    while (text.size() < kTextBytes) {  // enough for 10 MB in every encoding
        text += line;
    }
    return text;
}

std::string Encode(const std::u16string& text, const char* converterName) {
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(converterName, &error);
    std::string out(text.size() * 4 + 16, '\0');
    const int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                           reinterpret_cast<const UChar*>(text.data()),
                                           static_cast<int32_t>(text.size()), &error);
    ucnv_close(converter);
    // One check covers both calls: ICU functions return at once when the error code already holds
    // a failure, and ucnv_close accepts null.
    if (U_FAILURE(error)) {
        std::abort();
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// The first kTextBytes of an encoded text, ending after a whole line so no character is cut.
std::string FirstLines(const std::string& bytes, const std::string& lineEnd) {
    // Starting the search lineEnd.size() before the limit leaves room for the line end itself, so
    // the cut text never exceeds kTextBytes.
    std::size_t end = bytes.rfind(lineEnd, kTextBytes - lineEnd.size());
    // In UTF-16LE the bytes 0A 00 can also meet across two units, as in 41 0A 00 42, where they
    // match at odd offset 1. Such a match is no line end, and the search goes on one byte earlier.
    // An odd offset is at least 1, so end - 1 cannot wrap.
    while (end != std::string::npos && end % lineEnd.size() != 0) {
        end = bytes.rfind(lineEnd, end - 1);
    }
    return end == std::string::npos ? bytes : bytes.substr(0, end + lineEnd.size());
}

struct Input {
    std::string path;
    const char* converter;  // for the ICU peer
    int preferredCodePage;
};

const Input& InputFor(int kind) {
    static const std::vector<Input> inputs = [] {
        const std::u16string text = SampleText();
        std::vector<Input> list;
        const auto write = [&](const char* name, const std::string& bytes, const char* converter,
                               int preferred) {
            const std::string path = Folder() + "/" + name;
            std::ofstream(path, std::ios::binary) << bytes;
            list.push_back({path, converter, preferred});
        };
        write("utf8.txt", FirstLines(Encode(text, "UTF-8"), "\n"), "UTF-8", -1);
        // The UTF-16LE converter writes no byte-order mark, so it is put in front here for the
        // readers to find. The line end needs its explicit length 2, because a plain literal would
        // end at the NUL.
        write("utf16.txt", "\xFF\xFE" + FirstLines(Encode(text, "UTF-16LE"), std::string("\n\0", 2)),
              "UTF-16", -1);
        write("cp1252.txt", FirstLines(Encode(text, "windows-1252"), "\n"), "windows-1252", 1252);
        return list;
    }();
    return inputs[static_cast<std::size_t>(kind)];
}

const char* KindName(int kind) { return kind == 0 ? "utf8" : kind == 1 ? "utf16" : "cp1252"; }

void BM_ZebReadTextFile(benchmark::State& state) {
    const Input& input = InputFor(static_cast<int>(state.range(0)));
    const QZString path(input.path.c_str());
    for (auto _ : state) {
        QZString text = ZebReadTextFile(path, input.preferredCodePage);
        if (text.IsEmpty()) {
            state.SkipWithError("nothing decoded");
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(input.path)));
}
BENCHMARK(BM_ZebReadTextFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_IcuConverterAlone(benchmark::State& state) {
    const Input& input = InputFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::FILE* file = std::fopen(input.path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        UErrorCode error = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(input.converter, &error);
        // No input here yields more than one UTF-16 unit per byte; the extra unit leaves room for
        // the terminating NUL.
        std::u16string text(read + 1, u'\0');
        const int32_t units =
            ucnv_toUChars(converter, reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()),
                          bytes.data(), static_cast<int32_t>(read), &error);
        ucnv_close(converter);
        if (U_FAILURE(error) || units <= 0) {
            state.SkipWithError("ICU failed");
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(input.path)));
}
BENCHMARK(BM_IcuConverterAlone)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
