#pragma once
// CUnzipper: the engine's unpacker of ZIP archives, over minizip and zlib. It opens an archive and
// extracts every entry with its stored relative path below a folder, and nothing else of ZIP is
// offered. What it promises its callers:
// - nothing is ever written outside the folder: the whole archive is refused, before anything is
//   written, when an entry's name is absolute, carries a drive, has a ".." component or is not text
//   in its encoding (see ZebZipEntryName), and every file and folder is made relative to the folder's
//   own descriptor, one component at a time, without following a symbolic link;
// - entries become plain folders (mode 0755) and plain files (mode 0644): symbolic links, devices
//   and the setuid, setgid and sticky bits are never made; a symbolic-link entry becomes a small
//   file that holds its target's text;
// - encrypted entries, unsupported methods, duplicate names, a name used both as a file and as a
//   folder, a path nested deeper than kMaxEntryDepth, damaged data and CRC errors fail the unpack;
// - caps on the unpacked size, the number of entries and the expansion ratio refuse archive bombs
//   before anything is written (the declared sizes bound what zlib may produce), and the bytes
//   actually written are held to the same caps.
// A failed UnzipTo leaves what it wrote so far; callers unpack into a folder of their own and throw
// it away on failure. Not synchronised: one thread uses an unzipper at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "core/QZString.h"
#include "platform/ZebUniqueFd.h"

class CUnzipper {
public:
    struct Limits {
        // Sum of the unpacked sizes of all entries.
        std::uint64_t maxTotalBytes = kDefaultMaxTotalBytes;
        // Entries of the archive, folders included.
        std::uint64_t maxEntries = kDefaultMaxEntries;
        // Unpacked bytes per byte of the archive, checked once the unpacked size passes
        // kRatioFloorBytes, so small archives of repetitive text always unpack.
        std::uint64_t maxRatio = kDefaultMaxRatio;
    };
    static constexpr std::uint64_t kDefaultMaxTotalBytes = std::uint64_t{1024} << 20;  // 1 GiB
    static constexpr std::uint64_t kDefaultMaxEntries = 10000;
    static constexpr std::uint64_t kDefaultMaxRatio = 200;
    static constexpr std::uint64_t kRatioFloorBytes = std::uint64_t{16} << 20;  // 16 MiB
    // Components of an entry's path, its file included. Deleting a tree takes a descriptor per
    // level, so deeper trees could not be deleted again under the usual limit of 1024 descriptors.
    static constexpr std::size_t kMaxEntryDepth = 128;

    // Without an archive, with the default limits.
    CUnzipper();
    ~CUnzipper();
    CUnzipper(const CUnzipper&) = delete;
    CUnzipper& operator=(const CUnzipper&) = delete;

    void SetLimits(const Limits& limits) { m_limits = limits; }
    const Limits& GetLimits() const noexcept { return m_limits; }

    // Opens the archive at the path (a regular file; an open archive is closed first). False when
    // it is missing, not a regular file or not a ZIP archive, and for a path holding a NUL
    // character (the system would see another path).
    bool OpenZip(const QZString& path);
    // Extracts every entry below the folder, which is created when missing. False when no archive
    // is open, the archive has no entries, or it is refused or an entry cannot be extracted, and
    // for a folder path holding a NUL character.
    bool UnzipTo(const QZString& folder);
    // Closes the archive (also done by the destructor).
    void CloseZip() noexcept;
    bool IsOpen() const noexcept { return m_zip != nullptr || m_holdsNothing; }

    // Why the last OpenZip or UnzipTo failed, in English for a log line; empty after a success.
    const std::string& GetLastError() const noexcept { return m_lastError; }

private:
    struct Entry;

    bool Fail(std::string why);
    bool Plan(std::vector<Entry>& entries);
    bool Extract(int folderFd, const std::vector<Entry>& entries);
    bool ExtractFile(int folderFd, const Entry& entry, std::uint64_t& written);
    // The descriptor of the folder that holds the entry's last component, made when missing.
    int ParentFolder(int folderFd, const Entry& entry);

    Limits m_limits;
    ZebUniqueFd m_archiveFd;
    std::uint64_t m_archiveSize = 0;
    void* m_zip = nullptr;        // minizip's unzFile
    bool m_holdsNothing = false;  // an archive without entries, which minizip does not open
    std::string m_lastError;
    std::vector<unsigned char> m_buffer;
    // The parent folder of the last file written, kept open for its siblings.
    std::vector<std::string> m_parentComponents;
    ZebUniqueFd m_parentFd;
};
