// Unpacks arbitrary bytes as a ZIP archive into a sandbox. Checks: nothing is written outside the
// folder it unpacks into (the folder lies eight levels deep in the sandbox, so a name that climbs out
// lands where the walk sees it), and what is written is only plain folders and plain files without
// the setuid, setgid or sticky bit. The sandbox lies below TMPDIR and goes when the run ends.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/CUnzipper.h"

namespace {

namespace fs = std::filesystem;

struct Sandbox {
    fs::path root;
    fs::path archive;
    fs::path out;

    Sandbox() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz_unzip.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        archive = root / "archive.zip";
        fs::path deep = root / "box";
        for (int i = 1; i <= 8; ++i) deep /= "d" + std::to_string(i);
        fs::create_directories(deep);
        out = deep / "out";
    }
    ~Sandbox() {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

Sandbox& TheSandbox() {
    static Sandbox sandbox;
    return sandbox;
}

void Check(bool condition, const fs::path& path) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_unzip: unexpected %s\n", path.c_str());
        std::abort();
    }
}

// Everything below the sandbox must be the archive, the folders on the way, or inside "out".
void Walk(const Sandbox& box, const fs::path& folder) {
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, error)) {
        const fs::path& path = item.path();
        struct stat status {};
        Check(::lstat(path.c_str(), &status) == 0, path);
        const fs::path relative = path.lexically_relative(box.out);
        const bool inside = !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
        if (path == box.archive) continue;
        Check(S_ISDIR(status.st_mode) || S_ISREG(status.st_mode), path);
        Check((status.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) == 0, path);
        if (S_ISDIR(status.st_mode)) {
            // The folders of the sandbox itself, or folders inside "out".
            Check(inside || box.out.generic_string().rfind(path.generic_string() + "/", 0) == 0 ||
                      path == box.out,
                  path);
            Walk(box, path);
        } else {
            Check(inside && (status.st_mode & 0111) == 0, path);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Sandbox& box = TheSandbox();
    FILE* file = std::fopen(box.archive.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    CUnzipper unzipper;
    CUnzipper::Limits limits;
    limits.maxTotalBytes = 8u << 20;
    limits.maxEntries = 2000;
    unzipper.SetLimits(limits);
    if (unzipper.OpenZip(QZString(box.archive.c_str()))) {
        (void)unzipper.UnzipTo(QZString(box.out.c_str()));
    }
    unzipper.CloseZip();

    Walk(box, box.root);
    std::error_code error;
    fs::remove_all(box.out, error);
    return 0;
}
