#pragma once
// Writes ZIP archives for tests and benchmarks with minizip's writer: well-formed bundles and the
// hostile or broken forms an unpacker must refuse (names that leave the folder, links, encrypted
// entries, wrong CRCs, short data, bombs).
#include <string>
#include <vector>

namespace qztest {

struct ZipEntry {
    std::string name;  // stored as given (bytes)
    std::string data;
    bool deflate = true;
    bool utf8Name = false;       // sets general-purpose bit 11
    unsigned unixMode = 0;       // when not 0: made on Unix with these st_mode bits
    bool directoryFlag = false;  // sets the DOS directory attribute
    const char* password = nullptr;
    // Stored raw with this CRC in place of the right one.
    bool wrongCrc = false;
    // Stored raw and declared this many bytes longer than the data.
    unsigned declaredExtra = 0;
};

// Writes the archive; false when minizip fails.
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

// A file entry, or a symbolic-link entry made on Unix.
ZipEntry FileEntry(std::string name, std::string data);
ZipEntry LinkEntry(std::string name, std::string target);

// Writes bytes to a file; false on failure.
bool WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// Every path below root (relative, "/"-separated, folders with a trailing "/"), without following
// links; a link shows as "name -> target".
std::vector<std::string> ListTree(const std::string& root);

}  // namespace qztest
