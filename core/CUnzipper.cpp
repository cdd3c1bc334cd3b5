/*
 * Unpacks a ZIP archive into a folder, using minizip for the format and descriptor-relative calls
 * for the disk. OpenZip must succeed first: it holds the checked descriptor and minizip's handle
 * in the object until CloseZip. UnzipTo then walks the archive's directory twice. Plan reads each
 * entry's header and refuses the whole archive before anything is written, and Extract repeats the
 * walk in the same order and writes what Plan listed. Failures go through Fail, which stores the
 * text in m_lastError.
 */
#include "core/CUnzipper.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/ZebPathForms.h"
#include "core/ZebZipEntryName.h"

namespace {

// Bits 0 and 11 of an entry's general purpose flags, as the ZIP format defines them.
constexpr unsigned long kFlagEncrypted = 1u << 0;
constexpr unsigned long kFlagUtf8Name = 1u << 11;
constexpr unsigned long kDosDirectoryAttribute = 0x10;
constexpr unsigned long kMethodStored = 0;
constexpr unsigned long kMethodDeflated = 8;
// The format stores a name's length in 16 bits, so no stored name is longer than this.
constexpr std::size_t kMaxStoredNameBytes = 0xFFFF;
constexpr std::size_t kCopyBufferBytes = 256 * 1024;
constexpr std::size_t kArchiveBufferBytes = 64 * 1024;
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;

unzFile Zip(void* zip) { return static_cast<unzFile>(zip); }

// minizip reads the archive through stdio on a duplicate of the descriptor OpenZip checked, so the
// file it reads is the one that was found to be a regular file.
voidpf ZCALLBACK OpenDuplicate(voidpf opaque, const void*, int) {
    // The opaque pointer carries a descriptor number, not an address. minizip closes the duplicate
    // with its stream, which leaves the object's own descriptor open.
    const int fd = ::fcntl(static_cast<int>(reinterpret_cast<std::intptr_t>(opaque)), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    // minizip reads header fields a byte at a time; a large buffer keeps that off the kernel.
    std::setvbuf(file, nullptr, _IOFBF, kArchiveBufferBytes);
    return file;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string ErrnoText(int error) { return std::system_category().message(error); }

// Continues after short writes: if 60 of 100 bytes are taken, the next call offers the 40 from
// data + 60. On false, errno still holds the cause for the caller's message.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A second guard beside the name rules: a component handed to the *at calls names an item in its
// folder, never the folder itself, its parent or a path.
bool IsPlainComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The folder `name` inside the folder `parentFd`, made when missing; never a symbolic link.
ZebUniqueFd OpenOrMakeFolder(int parentFd, const std::string& name) {
    if (!IsPlainComponent(name)) {
        // Callers build their message from errno, so a refused name has to set it as a failed
        // system call would.
        errno = EINVAL;
        return ZebUniqueFd();
    }
    // An existing item is accepted here whatever it is; the openat below then fails unless it is a
    // real folder.
    if (::mkdirat(parentFd, name.c_str(), kFolderMode) != 0 && errno != EEXIST) return ZebUniqueFd();
    return ZebUniqueFd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// minizip cannot open an archive whose end record stands at its very start, which is what an
// archive without entries is: the end record (22 bytes, no entries) and its comment, nothing else.
bool IsEmptyArchive(int fd, std::uint64_t size) {
    // pread leaves the file offset alone, which matters because duplicates of this descriptor
    // share it.
    constexpr std::size_t kEndRecordBytes = 22;
    unsigned char record[kEndRecordBytes];
    if (size < kEndRecordBytes ||
        ::pread(fd, record, kEndRecordBytes, 0) != static_cast<ssize_t>(kEndRecordBytes)) {
        return false;
    }
    // Little-endian 16-bit fields: 8 and 10 are the entry counts for this disk and in total, 20 is
    // the comment's length. Bytes 05 00 at 20 mean a 5-byte comment, so the file must be exactly
    // 27 bytes long.
    const auto le16 = [&record](std::size_t at) {
        return static_cast<unsigned>(record[at] | record[at + 1] << 8);
    };
    return std::memcmp(record, "PK\x05\x06", 4) == 0 && le16(8) == 0 && le16(10) == 0 &&
           size == kEndRecordBytes + le16(20);
}

}  // namespace

struct CUnzipper::Entry {
    ZebZipEntryPath path;
    std::string name;  // decoded, for log lines
    // The uncompressed size the directory declares. Plan adds it to the total, and ExtractFile
    // accepts neither more nor fewer bytes.
    std::uint64_t size = 0;
};

CUnzipper::CUnzipper() = default;

CUnzipper::~CUnzipper() { CloseZip(); }

// Returns false every time, so a caller can record the reason and leave in one statement.
bool CUnzipper::Fail(std::string why) {
    m_lastError = std::move(why);
    return false;
}

// Returns the object to its state before OpenZip and may be called repeatedly. m_lastError is left
// alone, so an earlier reason stays readable.
void CUnzipper::CloseZip() noexcept {
    if (m_zip != nullptr) {
        unzClose(Zip(m_zip));
        m_zip = nullptr;
    }
    m_holdsNothing = false;
    m_archiveFd.Reset();
    m_archiveSize = 0;
    m_parentComponents.clear();
    m_parentFd.Reset();
}

// Any archive already open is closed first, so a failed call leaves none open. An archive without
// entries opens successfully; UnzipTo is what refuses it.
bool CUnzipper::OpenZip(const QZString& path) {
    CloseZip();
    m_lastError.clear();
    std::string native;
    if (!ZebPathToNative(path, native)) return Fail("the archive's path names nothing");
    // Non-blocking, so a FIFO or a device under the archive's name cannot hold the open.
    ZebUniqueFd fd(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return Fail("cannot open the archive: " + ErrnoText(errno));
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) return Fail("cannot read the archive's status: " + ErrnoText(errno));
    if (!S_ISREG(status.st_mode)) return Fail("the archive is not a regular file");
    // O_NONBLOCK was needed only for the open. Status flags are shared between duplicates, so
    // clearing it here also covers the one minizip reads from.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Fail("cannot read the archive: " + ErrnoText(errno));
    }
    m_archiveFd = std::move(fd);
    m_archiveSize = static_cast<std::uint64_t>(status.st_size);

    zlib_filefunc64_def functions;
    // Fills in the stdio read, seek and close callbacks. They work with OpenDuplicate because it
    // returns a FILE* as they expect.
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = OpenDuplicate;
    functions.opaque = reinterpret_cast<voidpf>(static_cast<std::intptr_t>(m_archiveFd.Get()));
    // The path is passed only because the call takes one; OpenDuplicate ignores it, so the name is
    // not looked up a second time.
    m_zip = unzOpen2_64(native.c_str(), &functions);
    if (m_zip == nullptr) {
        // With no entries m_zip stays null, and m_holdsNothing is what tells this case from no
        // open archive.
        m_holdsNothing = IsEmptyArchive(m_archiveFd.Get(), m_archiveSize);
        if (!m_holdsNothing) {
            m_archiveFd.Reset();
            return Fail("not a ZIP archive");
        }
    }
    return true;
}

// Lists the entries in directory order, which Extract relies on to pair them with minizip's
// cursor. When it fails, the list may be partly filled and must not be used.
bool CUnzipper::Plan(std::vector<Entry>& entries) {
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(Zip(m_zip), &global) != UNZ_OK) return Fail("the archive's directory is damaged");
    if (global.number_entry == 0) return Fail("the archive has no entries");
    if (global.number_entry > m_limits.maxEntries) {
        return Fail("the archive has more than " + std::to_string(m_limits.maxEntries) + " entries");
    }

    std::set<std::string> files;
    std::set<std::string> folders;
    std::uint64_t total = 0;
    // One byte more than the longest name, for the terminator minizip adds when there is room.
    std::vector<char> storedName(kMaxStoredNameBytes + 1);
    int status = unzGoToFirstFile(Zip(m_zip));
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(Zip(m_zip), &info, storedName.data(), storedName.size(), nullptr, 0,
                                    nullptr, 0) != UNZ_OK) {
            return Fail("the archive's directory is damaged");
        }
        // The earlier check trusts the count in the end record; this one counts entries actually
        // walked, so the limit holds even if the two disagree.
        if (entries.size() >= m_limits.maxEntries) {
            return Fail("the archive has more than " + std::to_string(m_limits.maxEntries) + " entries");
        }
        // Built from the stored length rather than the terminator, so a zero byte inside a name
        // reaches the name rules instead of cutting the name short.
        const std::string_view raw(storedName.data(), info.size_filename);
        const bool utf8 = (info.flag & kFlagUtf8Name) != 0;
        Entry entry;
        entry.name = ZebZipDecodeEntryName(raw, utf8);
        std::string reason;
        std::optional<ZebZipEntryPath> path = ZebZipEntryPathOf(raw, utf8, &reason);
        if (!path) return Fail("entry " + Quoted(entry.name) + " is refused: " + reason);
        if ((info.flag & kFlagEncrypted) != 0) return Fail("entry " + Quoted(entry.name) + " is encrypted");
        if (path->components.size() > kMaxEntryDepth) {
            return Fail("entry " + Quoted(entry.name) + " is nested more than " +
                        std::to_string(kMaxEntryDepth) + " deep");
        }
        entry.path = std::move(*path);
        entry.size = info.uncompressed_size;
        // The DOS attribute can also mark a folder, but only for an entry without data. One that
        // declares bytes stays a file, so its contents are not dropped.
        if (!entry.path.isDirectory && (info.external_fa & kDosDirectoryAttribute) != 0 && entry.size == 0) {
            entry.path.isDirectory = true;
        }
        // Folders are exempt because their data is never read.
        if (!entry.path.isDirectory && info.compression_method != kMethodStored &&
            info.compression_method != kMethodDeflated) {
            return Fail("entry " + Quoted(entry.name) + " uses an unsupported compression method");
        }

        // Every folder on the way is a folder; a file's name is used once and by nothing else.
        std::string prefix;
        // For a file "a/b/c.txt" this is 2: "a" and "a/b" are recorded as folders and the full
        // path as a file. For a directory entry all components count as folders.
        const std::size_t folderCount = entry.path.components.size() - (entry.path.isDirectory ? 0 : 1);
        for (std::size_t i = 0; i < entry.path.components.size(); ++i) {
            if (!prefix.empty()) prefix += '/';
            prefix += entry.path.components[i];
            if (i < folderCount) {
                if (files.count(prefix) != 0) {
                    return Fail("entry " + Quoted(entry.name) + " uses a file's name as a folder");
                }
                // Repeated folders are fine, since many entries share them and the set ignores
                // duplicates.
                folders.insert(prefix);
            } else if (folders.count(prefix) != 0 || !files.insert(prefix).second) {
                // Covers both orders of conflict: a file "a" after "a/b" is found in folders, and
                // a second file "a/b" fails the insert.
                return Fail("entry " + Quoted(entry.name) + " repeats a name");
            }
        }

        if (!entry.path.isDirectory) {
            // Written as a subtraction so that a huge declared size cannot overflow the sum. total
            // never exceeds the limit, so the difference cannot wrap: with a limit of 100 and 60
            // used, an entry of 41 is refused.
            if (entry.size > m_limits.maxTotalBytes - total) {
                return Fail("the archive unpacks to more than " + std::to_string(m_limits.maxTotalBytes) +
                            " bytes");
            }
            total += entry.size;
        }
        entries.push_back(std::move(entry));
        status = unzGoToNextFile(Zip(m_zip));
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) return Fail("the archive's directory is damaged");
    // Small totals are exempt from the ratio. The division drops the remainder: with a limit of
    // 100, a 1000-byte archive passes at 100,999 bytes and fails at 101,000. The max avoids
    // dividing by zero.
    if (total > kRatioFloorBytes && total / std::max<std::uint64_t>(m_archiveSize, 1) > m_limits.maxRatio) {
        return Fail("the archive expands more than " + std::to_string(m_limits.maxRatio) + " times");
    }
    return true;
}

// Returns a descriptor the caller must not close: either folderFd or the cached m_parentFd. Needs
// at least one component, because depth would wrap on an empty list. Returns -1 on failure.
int CUnzipper::ParentFolder(int folderFd, const Entry& entry) {
    const std::vector<std::string>& components = entry.path.components;
    const std::size_t depth = components.size() - 1;
    if (depth == 0) return folderFd;
    // Consecutive files in one folder reuse its descriptor: after "a/b/c.txt", "a/b/d.txt" matches
    // at depth 2 and walks nothing.
    if (m_parentFd && m_parentComponents.size() == depth &&
        std::equal(m_parentComponents.begin(), m_parentComponents.end(), components.begin())) {
        return m_parentFd.Get();
    }
    // Cleared before the walk, so a failure halfway leaves no names paired with the wrong
    // descriptor.
    m_parentComponents.clear();
    m_parentFd.Reset();
    ZebUniqueFd current;
    for (std::size_t i = 0; i < depth; ++i) {
        ZebUniqueFd next = OpenOrMakeFolder(current ? current.Get() : folderFd, components[i]);
        if (!next) return -1;
        current = std::move(next);
    }
    m_parentComponents.assign(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(depth));
    m_parentFd = std::move(current);
    return m_parentFd.Get();
}

// minizip's cursor must already stand on this entry. written runs across all files of one
// extraction, so the total limit is also applied to bytes really unpacked.
bool CUnzipper::ExtractFile(int folderFd, const Entry& entry, std::uint64_t& written) {
    const int parentFd = ParentFolder(folderFd, entry);
    if (parentFd < 0)
        return Fail("cannot make the folder of " + Quoted(entry.name) + ": " + ErrnoText(errno));
    const std::string& leaf = entry.path.components.back();
    if (!IsPlainComponent(leaf)) return Fail("entry " + Quoted(entry.name) + " names no file");
    // Whatever stands under the name goes first, so a link (hard or symbolic) there is replaced,
    // never written through.
    if (::unlinkat(parentFd, leaf.c_str(), 0) != 0 && errno != ENOENT) {
        // Without AT_REMOVEDIR the call does not remove folders, so an existing folder under a
        // file's name ends the extraction here.
        return Fail("cannot replace " + Quoted(entry.name) + ": " + ErrnoText(errno));
    }
    // O_EXCL makes the open fail if something has taken the name since the unlink, rather than
    // writing into it.
    ZebUniqueFd out(
        ::openat(parentFd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    if (!out) return Fail("cannot create " + Quoted(entry.name) + ": " + ErrnoText(errno));

    if (unzOpenCurrentFile(Zip(m_zip)) != UNZ_OK) return Fail("cannot read entry " + Quoted(entry.name));
    if (m_buffer.empty()) m_buffer.resize(kCopyBufferBytes);
    std::uint64_t size = 0;
    // An entry of 300,000 bytes arrives as 262,144, then 37,856, then 0, which ends the loop.
    for (;;) {
        const int n = unzReadCurrentFile(Zip(m_zip), m_buffer.data(), static_cast<unsigned>(m_buffer.size()));
        if (n == 0) break;
        if (n < 0) {
            unzCloseCurrentFile(Zip(m_zip));
            return Fail("entry " + Quoted(entry.name) + " is damaged");
        }
        size += static_cast<std::uint64_t>(n);
        written += static_cast<std::uint64_t>(n);
        // Checked before the write, so bytes beyond the declared size never reach the disk.
        if (size > entry.size || written > m_limits.maxTotalBytes) {
            unzCloseCurrentFile(Zip(m_zip));
            return Fail("entry " + Quoted(entry.name) + " holds more than its declared size");
        }
        if (!WriteAll(out.Get(), m_buffer.data(), static_cast<std::size_t>(n))) {
            // Saved first, because closing the entry may change errno.
            const int error = errno;
            unzCloseCurrentFile(Zip(m_zip));
            return Fail("cannot write " + Quoted(entry.name) + ": " + ErrnoText(error));
        }
    }
    // minizip checks the CRC only when the whole declared size was read, so a short stream is
    // caught here first.
    if (size != entry.size) {
        unzCloseCurrentFile(Zip(m_zip));
        return Fail("entry " + Quoted(entry.name) + " ends before its declared size");
    }
    // The CRC result comes from this close, so its return value decides whether the data was
    // intact.
    const int closed = unzCloseCurrentFile(Zip(m_zip));
    if (closed == UNZ_CRCERROR) return Fail("entry " + Quoted(entry.name) + " fails its CRC check");
    if (closed != UNZ_OK) return Fail("entry " + Quoted(entry.name) + " is damaged");
    // Closed by hand because some file systems report a failed write only at close, and a
    // destructor could not pass that on.
    if (::close(out.Release()) != 0)
        return Fail("cannot write " + Quoted(entry.name) + ": " + ErrnoText(errno));
    return true;
}

// Moves minizip's cursor in step with the list, one entry each. Stops at the first failure and
// leaves what was already unpacked in place.
bool CUnzipper::Extract(int folderFd, const std::vector<Entry>& entries) {
    std::uint64_t written = 0;
    int status = unzGoToFirstFile(Zip(m_zip));
    for (const Entry& entry : entries) {
        if (status != UNZ_OK) return Fail("the archive's directory is damaged");
        if (entry.path.isDirectory) {
            ZebUniqueFd current;
            for (const std::string& component : entry.path.components) {
                // Each component is opened relative to the folder before it, so a symbolic link
                // anywhere below folderFd stops the walk.
                ZebUniqueFd next = OpenOrMakeFolder(current ? current.Get() : folderFd, component);
                if (!next) {
                    return Fail("cannot make the folder " + Quoted(entry.name) + ": " + ErrnoText(errno));
                }
                current = std::move(next);
            }
        } else if (!ExtractFile(folderFd, entry, written)) {
            return false;
        }
        status = unzGoToNextFile(Zip(m_zip));
    }
    return true;
}

bool CUnzipper::UnzipTo(const QZString& folder) {
    m_lastError.clear();
    // Tested before m_zip, which is null in this case too and would give the wrong reason.
    if (m_holdsNothing) return Fail("the archive has no entries");
    if (m_zip == nullptr) return Fail("no archive is open");
    std::string native;
    if (!ZebPathToNative(folder, native)) return Fail("the folder's path names nothing");
    std::vector<Entry> entries;
    if (!Plan(entries)) return false;

    std::error_code error;
    // The error is not examined, since the open that follows fails if the folder is not there.
    // That open follows links, so the target itself may be one, unlike the folders below it.
    std::filesystem::create_directories(std::filesystem::path(native), error);
    ZebUniqueFd folderFd(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd) return Fail("cannot open the folder " + Quoted(native) + ": " + ErrnoText(errno));
    // The cache is keyed by component names alone. Left over from another target folder, it would
    // send "a/b" files into that one.
    m_parentComponents.clear();
    m_parentFd.Reset();
    const bool extracted = Extract(folderFd.Get(), entries);
    // Keeps no folder descriptor open between calls, whether or not the extraction succeeded.
    m_parentComponents.clear();
    m_parentFd.Reset();
    return extracted;
}
