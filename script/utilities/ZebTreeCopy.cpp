/*
 * Copies an entry by recursion: CopyEntry looks at the kind of entry and makes a link, a folder or
 * a file, and CopyFolder calls it again for each name in a folder. Below the starting paths,
 * entries are reached by name relative to open folder descriptors, so no long path is built up.
 * The first failure stores its errno code and unwinds through every level, and ZebCopyTree then
 * removes the partial target.
 */
#include "script/utilities/ZebTreeCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/ZebDeleteFolderTree.h"
#include "platform/ZebUniqueFd.h"

namespace {

// Depth counts from 0 at the source itself: an entry 512 levels down is still copied, one at 513
// ends the copy with ELOOP. Each folder level keeps two descriptors open while its contents are
// copied.
constexpr int kMaxDepth = 512;

bool CopyData(int from, int to, int& error) {
    for (;;) {
        // Null offsets make the call use and advance both files' own positions, so each round
        // continues where the last one ended, and so does the buffer loop if it has to take over.
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            error = errno;
            return false;
        }
        break;  // no in-kernel copy between these files: copy through a buffer
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        // A write may take less than it was given: with 65536 bytes read and 40000 written, the
        // next round writes the remaining 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                error = errno;
                return false;
            }
            done += w;
        }
    }
}

bool CopyEntry(int fromDir, const char* fromName, int toDir, const char* toName, int depth, int& error);

bool CopyFolder(int from, int to, int depth, int& error) {
    // closedir closes the descriptor it was given, so the listing runs on a duplicate and the
    // caller's stays open for the copying below.
    const int listFd = ::dup(from);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        error = errno;
        if (listFd >= 0) ::close(listFd);
        return false;
    }
    // The names are gathered first, so the listing's descriptor is closed before the recursion
    // goes deeper.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name(entry->d_name);
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        if (!CopyEntry(from, name.c_str(), to, name.c_str(), depth + 1, error)) return false;
    }
    return true;
}

bool CopyEntry(int fromDir, const char* fromName, int toDir, const char* toName, int depth, int& error) {
    if (depth > kMaxDepth) {
        error = ELOOP;
        return false;
    }
    struct stat status {};
    if (::fstatat(fromDir, fromName, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return false;
    }
    const mode_t mode = status.st_mode & 07777;
    if (S_ISLNK(status.st_mode)) {
        // The spare byte holds the terminator and reveals a link that grew: for a size of 10 the
        // buffer has 11 bytes, and a result of 11 means the text may be cut off. A link reporting
        // size 0 gets 4096 bytes.
        std::vector<char> target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4095) + 1);
        const ssize_t n = ::readlinkat(fromDir, fromName, target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        target[static_cast<std::size_t>(n)] = '\0';
        if (::symlinkat(target.data(), toDir, toName) != 0) {
            error = errno;
            return false;
        }
        return true;
    }
    if (S_ISDIR(status.st_mode)) {
        ZebUniqueFd from(::openat(fromDir, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Made with 0700 so that entries can be added even when the source folder is read-only,
        // such as 0555; the real mode follows once it is filled.
        if (!from.Valid() || ::mkdirat(toDir, toName, 0700) != 0) {
            error = errno;
            return false;
        }
        ZebUniqueFd to(::openat(toDir, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!to.Valid()) {
            error = errno;
            return false;
        }
        if (!CopyFolder(from.Get(), to.Get(), depth, error)) return false;
        // Set only after the contents, because adding entries changes the folder's modification
        // time.
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        ::futimens(to.Get(), times);
        ::fchmod(to.Get(), mode);
        return true;
    }
    if (!S_ISREG(status.st_mode)) {
        error = ENOTSUP;
        return false;
    }
    ZebUniqueFd from(::openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!from.Valid()) {
        error = errno;
        return false;
    }
    // O_EXCL refuses a name that already exists, so no file is overwritten; 0600 keeps the data
    // private to the owner until the final mode is set.
    ZebUniqueFd to(::openat(toDir, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!to.Valid()) {
        error = errno;
        return false;
    }
    if (!CopyData(from.Get(), to.Get(), error)) return false;
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ::futimens(to.Get(), times);
    ::fchmod(to.Get(), mode);
    // Closed by hand because some file systems report a failed write only here; Release gives up
    // ownership first, so the descriptor is not closed twice.
    if (::close(to.Release()) != 0) {
        error = errno;
        return false;
    }
    return true;
}

}  // namespace

bool ZebCopyTree(const std::string& source, const std::string& target, int& error) {
    struct stat existing {};
    // lstat also finds a link that points nowhere, which therefore counts as an existing target.
    if (::lstat(target.c_str(), &existing) == 0) {
        error = EEXIST;
        return false;
    }
    if (CopyEntry(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), 0, error)) return true;
    // Take back what was made of the target (it did not exist before).
    if (::lstat(target.c_str(), &existing) == 0) {
        // The clean-up leaves error alone, so the caller sees why the copy failed.
        if (S_ISDIR(existing.st_mode)) {
            ZebDeleteFolderTreeNative(target);
        } else {
            ::unlink(target.c_str());
        }
    }
    return false;
}
