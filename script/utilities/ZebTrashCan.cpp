/*
 * Keeps one trash folder through open descriptors for its "files" and "info" parts, against which
 * names are then resolved. Put first creates the info file, which claims a name, then renames the
 * item to that name and withdraws the info file if the rename fails. Measure and Empty list the
 * items from "files". Open must succeed first, as it is what fills the descriptors.
 */
#include "script/utilities/ZebTrashCan.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>
#include <vector>

#include "core/ZebDeleteFolderTree.h"

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";

// Percent-encoding of a path as the trash info files hold it: letters, digits, "-._~" and "/"
// stay, every other byte becomes %XX.
std::string Escaped(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        // Going through unsigned char keeps bytes above 127 from becoming negative indexes. A
        // blank (32) gives 32 >> 4 = 2 and 32 & 15 = 0, so "%20".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '.' || b == '_' || b == '~' || b == '/') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string DeletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Opens (and with create makes) a folder of the trash: a real folder, not a link, of this user.
ZebUniqueFd OpenOwnFolder(int atFd, const char* name, bool create, int& error) {
    if (create && ::mkdirat(atFd, name, 0700) != 0 && errno != EEXIST) {
        error = errno;
        return ZebUniqueFd();
    }
    ZebUniqueFd fd(::openat(atFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!fd.Valid() || ::fstat(fd.Get(), &status) != 0) {
        error = errno;
        return ZebUniqueFd();
    }
    if (status.st_uid != ::geteuid()) {
        error = EPERM;
        return ZebUniqueFd();
    }
    return fd;
}

std::vector<std::string> Names(int folderFd) {
    std::vector<std::string> names;
    // fdopendir takes over its descriptor and closedir closes it, so a duplicate is used and the
    // caller's stays open. Both share one read position, which is why the listing is rewound
    // before reading.
    const int listFd = ::dup(folderFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0) ::close(listFd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Adds the sizes of the files at or below the entry; a folder's own size is not counted, and a
// link counts with its own length, not its target's. An entry that cannot be read adds nothing,
// and the depth limit bounds the recursion.
void AddBytes(int atFd, const std::string& name, std::uint64_t& bytes, int depth) {
    struct stat status {};
    if (::fstatat(atFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(status.st_mode)) {
        bytes += static_cast<std::uint64_t>(status.st_size);
        return;
    }
    if (depth > 256) return;
    ZebUniqueFd folder(::openat(atFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.Valid()) return;
    for (const std::string& child : Names(folder.Get())) AddBytes(folder.Get(), child, bytes, depth + 1);
}

// Renames without ever replacing what is at the target; EEXIST when something is.
int RenameNoReplace(const char* from, int toFd, const char* to) {
    if (::renameat2(AT_FDCWD, from, toFd, to, RENAME_NOREPLACE) == 0) return 0;
    // Just these two codes lead to the fallback; others such as EEXIST or EXDEV are final. Moving
    // a folder into itself also gives EINVAL, and the plain rename below then reports it again.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace flag: look first, which leaves only a narrow race.
    struct stat status {};
    if (::fstatat(toFd, to, &status, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(AT_FDCWD, from, toFd, to) == 0 ? 0 : errno;
}

}  // namespace

std::unique_ptr<ZebTrashCan> ZebTrashCan::Open(const std::string& folder, const std::string& topdir,
                                               bool create, int& error) {
    std::unique_ptr<ZebTrashCan> can(new ZebTrashCan());
    can->m_folder = folder;
    can->m_topdir = topdir;
    ZebUniqueFd root = OpenOwnFolder(AT_FDCWD, folder.c_str(), create, error);
    if (!root.Valid()) return nullptr;
    struct stat status {};
    ::fstat(root.Get(), &status);
    can->m_device = status.st_dev;
    // The two parts are made even when create is false, which governs just the trash folder
    // itself.
    can->m_files = OpenOwnFolder(root.Get(), "files", true, error);
    if (!can->m_files.Valid()) return nullptr;
    can->m_info = OpenOwnFolder(root.Get(), "info", true, error);
    if (!can->m_info.Valid()) return nullptr;
    return can;
}

// n is shared with Put: it enters as the first number to try and leaves as the one taken, so a
// retry goes on from there. With base "a.txt", 1 gives "a.txt" and 2 gives "a.txt.2". An empty
// result means failure with the reason in error.
std::string ZebTrashCan::ReserveName(const std::string& base, const std::string& shownPath, int& n,
                                     int& error) {
    const std::string text =
        "[Trash Info]\nPath=" + Escaped(shownPath) + "\nDeletionDate=" + DeletionDate() + "\n";
    for (; n < 100000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string info = name + std::string(kInfoSuffix);
        // O_EXCL makes creation and the test for an existing name one step, so two processes
        // cannot claim the same name.
        ZebUniqueFd fd(
            ::openat(m_info.Get(), info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.Valid()) {
            if (errno == EEXIST) continue;
            error = errno;
            return std::string();
        }
        if (::write(fd.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            error = errno != 0 ? errno : EIO;
            ::unlinkat(m_info.Get(), info.c_str(), 0);
            return std::string();
        }
        return name;
    }
    error = EEXIST;
    return std::string();
}

bool ZebTrashCan::Put(const std::string& absolutePath, int& error) {
    const std::size_t slash = absolutePath.rfind('/');
    const std::string base = absolutePath.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") {
        error = EINVAL;
        return false;
    }
    std::string shown = absolutePath;
    if (!m_topdir.empty()) {
        // The added slash keeps /mnt/usb from matching /mnt/usb2/a; with the top folder /mnt/usb,
        // /mnt/usb/docs/a is recorded as docs/a.
        const std::string prefix = m_topdir == "/" ? m_topdir : m_topdir + "/";
        if (shown.rfind(prefix, 0) == 0) shown = shown.substr(prefix.size());
    }
    for (int n = 1;; ++n) {
        const std::string name = ReserveName(base, shown, n, error);
        if (name.empty()) return false;
        const std::string info = name + std::string(kInfoSuffix);
        const int result = RenameNoReplace(absolutePath.c_str(), m_files.Get(), name.c_str());
        if (result == 0) return true;
        ::unlinkat(m_info.Get(), info.c_str(), 0);
        if (result != EEXIST) {
            error = result;
            return false;
        }
        // An item without its info file holds that name: take the next one.
    }
}

void ZebTrashCan::Measure(std::uint64_t& items, std::uint64_t& bytes) const {
    // Only top-level entries count as items: a folder with three files of 100 bytes adds 1 item
    // and 300 bytes.
    for (const std::string& name : Names(m_files.Get())) {
        ++items;
        AddBytes(m_files.Get(), name, bytes, 0);
    }
}

bool ZebTrashCan::Empty() {
    bool ok = true;
    for (const std::string& name : Names(m_files.Get())) {
        struct stat status {};
        if (::fstatat(m_files.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            // The call stands before ok so that deletion goes on after a failure.
            ok = ZebDeleteFolderTreeAt(m_files.Get(), name, m_folder + "/files/" + name) && ok;
        } else if (::unlinkat(m_files.Get(), name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    for (const std::string& name : Names(m_info.Get())) {
        // Names without the suffix are left alone in the info folder.
        if (std::string_view(name).ends_with(kInfoSuffix) && ::unlinkat(m_info.Get(), name.c_str(), 0) != 0)
            ok = false;
    }
    return ok;
}
