/*
 * Removes a folder tree depth first. The public functions lead to DeleteLogged, which runs Delete
 * and writes one line on failure; Delete opens the folder, and EmptyFolder lists and removes what
 * is inside, calling itself for subfolders. One Failure passes through the whole walk, which
 * carries on after an entry fails so that the rest still goes.
 */
#include "core/ZebDeleteFolderTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/ZebLog.h"
#include "core/ZebPathForms.h"
#include "core/ZebSystemErrorText.h"
#include "platform/ZebUniqueFd.h"

namespace {

// The first failure of one deletion, for its one log line.
struct Failure {
    int code = 0;
    void Note(int error) {
        // Zero means no failure yet, so an error of 0 is stored as EIO; later errors do not
        // replace the first.
        if (code == 0) code = error != 0 ? error : EIO;
    }
};

// The names in the open folder (its descriptor stays the caller's).
bool ListNames(int folderFd, std::vector<std::string>& names, Failure& failure) {
    // closedir also closes the descriptor its stream was opened on, so the stream gets a
    // duplicate. Both share one read position, hence the rewind.
    const int listFd = ::dup(folderFd);
    if (listFd < 0) {
        failure.Note(errno);
        return false;
    }
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        failure.Note(errno);
        ::close(listFd);
        return false;
    }
    ::rewinddir(dir);
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name(entry->d_name);
        if (name != "." && name != "..") names.push_back(name);
    }
    const bool ok = errno == 0;
    if (!ok) failure.Note(errno);
    ::closedir(dir);
    return ok;
}

// Deletes everything inside the open folder; false when anything stayed.
bool EmptyFolder(int folderFd, Failure& failure) {
    std::vector<std::string> names;
    // After a listing that broke off, the names read so far are still deleted.
    bool ok = ListNames(folderFd, names, failure);
    for (const std::string& name : names) {
        struct stat status {};
        if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            failure.Note(errno);
            ok = false;
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            // Should a link have replaced the folder since the check above, O_NOFOLLOW makes the
            // open fail.
            ZebUniqueFd child(
                ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.Valid()) {
                failure.Note(errno);
                ok = false;
                continue;
            }
            // The call stands left of the && so that it runs even when ok is already false.
            ok = EmptyFolder(child.Get(), failure) && ok;
            // If something stayed inside, this fails too, but the cause noted first remains, say
            // EACCES rather than ENOTEMPTY.
            if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0) {
                failure.Note(errno);
                ok = false;
            }
        } else if (::unlinkat(folderFd, name.c_str(), 0) != 0) {
            failure.Note(errno);
            ok = false;
        }
    }
    return ok;
}

// Deletes the item `name` of the open folder `atFd` (AT_FDCWD: a path): a link by itself, a folder
// with its tree.
bool Delete(int atFd, const std::string& name, Failure& failure) {
    struct stat status {};
    if (::fstatat(atFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        failure.Note(errno);
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        if (::unlinkat(atFd, name.c_str(), 0) == 0) return true;
        failure.Note(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        failure.Note(ENOTDIR);
        return false;
    }
    ZebUniqueFd folder(::openat(atFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.Valid()) {
        failure.Note(errno);
        return false;
    }
    // The result is not needed: a folder that still holds something cannot be removed below.
    EmptyFolder(folder.Get(), failure);
    folder.Reset();
    if (::unlinkat(atFd, name.c_str(), AT_REMOVEDIR) == 0) return true;
    failure.Note(errno);
    return false;
}

bool DeleteLogged(int atFd, const std::string& name, const std::string& shownPath) {
    Failure failure;
    if (!name.empty() && Delete(atFd, name, failure)) return true;
    if (name.empty()) failure.Note(EINVAL);
    // The path may hold bytes that are not UTF-8; the log replaces them.
    ZebLogInfo("delete: %s: %s", shownPath.c_str(), ZebGetSystemErrorText(failure.code).c_str());
    return false;
}

}  // namespace

bool ZebDeleteFolderTree(const QZString& folder) {
    std::string native;
    if (!ZebPathToNative(folder, native)) {
        ZebLogInfo("delete: %s: %s", folder.c_str(), ZebGetSystemErrorText(EINVAL).c_str());
        return false;
    }
    return ZebDeleteFolderTreeNative(native);
}

bool ZebDeleteFolderTreeNative(const std::string& folder) { return DeleteLogged(AT_FDCWD, folder, folder); }

bool ZebDeleteFolderTreeAt(int folderFd, const std::string& name, const std::string& shownPath) {
    // The length 2 keeps the NUL byte in the searched set; a name holding one would be cut short
    // by c_str(). An empty name passes here and is refused in DeleteLogged.
    if (name.find_first_of(std::string("/\0", 2)) != std::string::npos || name == "." || name == "..") {
        ZebLogInfo("delete: %s: %s", shownPath.c_str(), ZebGetSystemErrorText(EINVAL).c_str());
        return false;
    }
    return DeleteLogged(folderFd, name, shownPath);
}
