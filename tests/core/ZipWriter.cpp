/*
 * Turns a list of in-memory entries into an archive on disk, and gives tests plain file writing,
 * file reading and a sorted folder listing. WriteZip opens the archive, passes the entries in
 * order to AddEntry and stops at the first that fails. AddEntry either lets minizip work out sizes
 * and CRC, or goes raw and supplies them itself, which is how an entry can lie about its contents.
 */
#include "tests/core/ZipWriter.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qztest {

namespace {

// High byte 3 is the Unix host, low byte 20 is ZIP version 2.0; the host tells readers that the
// upper attribute bits hold a mode.
constexpr unsigned long kMadeByUnix = 3ul << 8 | 20;
constexpr unsigned long kFlagUtf8Name = 1ul << 11;

bool AddEntry(zipFile zip, const ZipEntry& entry) {
    zip_fileinfo info{};
    info.dosDate = 0x5A210000;  // 2025-01-01
    if (entry.unixMode != 0) info.external_fa = static_cast<unsigned long>(entry.unixMode) << 16;
    if (entry.directoryFlag) info.external_fa |= 0x10;
    // Only raw mode makes minizip accept the caller's CRC and size at close. The bytes then go in
    // as they are, so the method must be 0 even when deflate is set.
    const bool raw = entry.wrongCrc || entry.declaredExtra != 0;
    const int method = raw || !entry.deflate ? 0 : Z_DEFLATED;
    const auto* bytes = reinterpret_cast<const Bytef*>(entry.data.data());
    // Needed before the entry opens, because encryption uses it in the entry's header.
    const uLong crc = crc32(0, bytes, static_cast<uInt>(entry.data.size()));
    if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                method == 0 ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, entry.password, crc,
                                entry.unixMode != 0 ? kMadeByUnix : 20, entry.utf8Name ? kFlagUtf8Name : 0,
                                0) != ZIP_OK) {
        return false;
    }
    if (!entry.data.empty() &&
        zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) != ZIP_OK) {
        return false;
    }
    // With 10 bytes of data and declaredExtra 5, the recorded uncompressed size is 15. The XOR
    // with a nonzero constant guarantees a different CRC.
    if (raw) {
        return zipCloseFileInZipRaw64(zip, entry.data.size() + entry.declaredExtra,
                                      entry.wrongCrc ? crc ^ 0x5A5A5A5Au : crc) == ZIP_OK;
    }
    return zipCloseFileInZip(zip) == ZIP_OK;
}

void Walk(const std::filesystem::path& root, const std::filesystem::path& folder,
          std::vector<std::string>& out) {
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        const std::string relative = item.path().lexically_relative(root).generic_string();
        // Must precede is_directory, which follows links: a link to a parent folder would
        // otherwise recurse.
        if (item.is_symlink(error)) {
            out.push_back(relative + " -> " + std::filesystem::read_symlink(item.path(), error).string());
        } else if (item.is_directory(error)) {
            out.push_back(relative + "/");
            Walk(root, item.path(), out);
        } else {
            out.push_back(relative);
        }
    }
}

}  // namespace

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) return false;
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        if (!AddEntry(zip, entry)) {
            ok = false;
            break;
        }
    }
    // zipClose comes first in the condition so the handle is released even after a failed entry.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

ZipEntry FileEntry(std::string name, std::string data) {
    ZipEntry entry;
    entry.name = std::move(name);
    entry.data = std::move(data);
    return entry;
}

ZipEntry LinkEntry(std::string name, std::string target) {
    ZipEntry entry = FileEntry(std::move(name), std::move(target));
    entry.deflate = false;
    // A link's data is its target path; the mode lands in the attributes as 0xA1FF0000.
    entry.unixMode = S_IFLNK | 0777;
    return entry;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListTree(const std::string& root) {
    std::vector<std::string> out;
    Walk(root, root, out);
    // Directory order is unspecified. Sorting is bytewise, so "a.txt" comes before "a/".
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace qztest
