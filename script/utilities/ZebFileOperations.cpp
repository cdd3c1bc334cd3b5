/*
 * Moves, copies and writes files for scripts. The two public transfer functions check the
 * destination and turn it into an absolute path, then a loop handles one item at a time: it
 * refuses impossible targets, asks before replacing, and tries a rename for a move. A copy, or a
 * move that a rename cannot do, builds a complete side copy first and then renames that into
 * place. Text files are written directly, without a side copy.
 */
#include "script/utilities/ZebFileOperations.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "core/ZebDeleteFolderTree.h"
#include "core/ZebFileTests.h"
#include "core/ZebLocalizedString.h"
#include "core/ZebLog.h"
#include "core/ZebMessageBox.h"
#include "core/ZebPathForms.h"
#include "core/ZebSystemErrorText.h"
#include "platform/ZebUniqueFd.h"
#include "script/utilities/ZebTreeCopy.h"

namespace {

enum class Outcome { Done, Skipped, Failed, Cancelled };
enum class Kind { Move, Copy };

const char* Verb(Kind kind) { return kind == Kind::Move ? "move" : "copy"; }

void LogFailure(Kind kind, const std::string& path, int error) {
    ZebLogInfo("%s: %s: %s", Verb(kind), path.c_str(), ZebGetSystemErrorText(error).c_str());
}

// Needs an absolute path without a trailing slash: "/a/b" gives "/a", and "/a" gives "/".
std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The absolute form of a path without a trailing "/"; false for "" and paths holding NUL.
bool AbsoluteFolder(const QZString& path, std::string& out) {
    if (!ZebPathToNative(ZebGetFullPath(path), out)) return false;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return true;
}

// The same for an item to move or copy, which cannot be the root.
bool AbsoluteItem(const QZString& path, std::string& out) { return AbsoluteFolder(path, out) && out != "/"; }

// Resolves links and dot parts; an empty result means that the path could not be resolved.
std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

// True when the folder lies inside the tree of the directory (or is it).
bool IsInsideTree(const std::string& folder, const std::string& directory) {
    const std::string inner = RealPath(folder);
    const std::string outer = RealPath(directory);
    if (inner.empty() || outer.empty()) return false;
    // The added slash keeps "/a/bc" from counting as inside "/a/b". The root already ends in one.
    return inner == outer || inner.rfind(outer == "/" ? outer : outer + "/", 0) == 0;
}

// A free name beside the target for work in progress or an item set aside.
std::string SideName(const std::string& target, const char* purpose) {
    std::string candidate;
    // For "/d/x.txt", purpose "partial" and process id 41 the first try is "/d/.x.txt.partial-41",
    // then 42 and so on. Staying in the target's folder lets the later rename stay on one volume.
    for (unsigned n = static_cast<unsigned>(::getpid()), tries = 0; tries < 1000; ++n, ++tries) {
        candidate = Joined(Parent(target), "." + Base(target) + "." + purpose + "-" + std::to_string(n));
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) != 0) break;  // free, or the folder says why later
    }
    return candidate;
}

// Looks at the item itself, not at what a link points to, so a link to a folder is unlinked and
// the folder's contents stay.
void DeleteItem(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return;
    if (S_ISDIR(status.st_mode)) {
        ZebDeleteFolderTreeNative(path);
    } else if (::unlink(path.c_str()) != 0) {
        ZebLogInfo("delete: %s: %s", path.c_str(), ZebGetSystemErrorText(errno).c_str());
    }
}

// Returns 0 or an errno value. EINVAL and ENOSYS can mean that the file system or the kernel lacks
// the no-replace flag, so the check is then made by hand before a plain rename.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat status {};
    if (::lstat(to.c_str(), &status) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Puts the finished item (a renamed source or a complete copy) at the target, setting an existing
// target aside first and deleting it only once the new item is in place.
int PutInPlace(const std::string& item, const std::string& target, bool replace) {
    if (!replace) return RenameNoReplace(item, target);
    const std::string aside = SideName(target, "replaced");
    // If the old item cannot be set aside, nothing has changed yet and the error goes straight
    // back.
    if (::rename(target.c_str(), aside.c_str()) != 0) return errno;
    const int result = RenameNoReplace(item, target);
    // Gives the old item its name back. This also covers a move across volumes: the rename fails
    // with EXDEV, the target is restored, and Transfer goes on to copy and calls this function
    // again.
    if (result != 0) {
        ::rename(aside.c_str(), target.c_str());
        return result;
    }
    DeleteItem(aside);
    return 0;
}

// Asks whether the item at the target may be replaced.
Outcome AskReplace(const std::string& target) {
    const int answer = ZebMessageBox(
        ZebLocalizedString("Quillomatics"),
        ZebLocalizedFormat("An item named '%s' already exists in this location. Do you want to replace it?",
                           Base(target).c_str()),
        ZebLocalizedString("Replace"), ZebLocalizedString("Skip"), ZebLocalizedString("Cancel"));
    // Done here means "go ahead", not that anything was transferred. Any answer other than the
    // first two buttons counts as cancel.
    return answer == 1 ? Outcome::Done : answer == 2 ? Outcome::Skipped : Outcome::Cancelled;
}

Outcome Transfer(Kind kind, const std::string& source, const std::string& target) {
    struct stat from {};
    if (::lstat(source.c_str(), &from) != 0) {
        LogFailure(kind, source, errno);
        return Outcome::Failed;
    }
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    // Device and inode identify the item however its path is spelled, so two hard links to one
    // file also count as the same.
    if (exists && existing.st_dev == from.st_dev && existing.st_ino == from.st_ino) {
        ZebLogInfo("%s: %s: the source and the destination are the same", Verb(kind), source.c_str());
        return Outcome::Failed;
    }
    // The target's parent is tested because the target itself may not exist yet. A folder copied
    // into its own tree would keep meeting its own copy.
    if (S_ISDIR(from.st_mode) && IsInsideTree(Parent(target), source)) {
        ZebLogInfo("%s: %s: cannot go into its own folder", Verb(kind), source.c_str());
        return Outcome::Failed;
    }
    if (exists) {
        const Outcome answer = AskReplace(target);
        // Asked before any work starts, so Skip and Cancel leave both items untouched.
        if (answer != Outcome::Done) return answer;
    }
    int result = EXDEV;
    if (kind == Kind::Move) {
        result = PutInPlace(source, target, exists);
        if (result == 0) return Outcome::Done;
        // Only EXDEV, a rename between volumes, can be solved by copying; other errors end the
        // transfer.
        if (result != EXDEV) {
            LogFailure(kind, source, result);
            return Outcome::Failed;
        }
    }
    // A copy, or a move to another volume: copy under a temporary name, then put it in place.
    const std::string partial = SideName(target, "partial");
    int error = 0;
    if (!ZebCopyTree(source, partial, error)) {
        LogFailure(kind, source, error);
        return Outcome::Failed;
    }
    result = PutInPlace(partial, target, exists);
    // The source is still whole at this point, so dropping the copy loses nothing.
    if (result != 0) {
        DeleteItem(partial);
        LogFailure(kind, source, result);
        return Outcome::Failed;
    }
    // Must stay last: the source may go only when its copy carries the target's name.
    if (kind == Kind::Move) DeleteItem(source);
    return Outcome::Done;
}

// An empty singleTarget means that each item keeps its own name inside the folder. A failed item
// does not stop the rest, whereas Cancel ends the loop at once and leaves the items already
// transferred where they are.
bool TransferAll(Kind kind, const std::vector<QZString>& paths, const std::string& folder,
                 const std::string& singleTarget) {
    bool ok = true;
    for (const QZString& path : paths) {
        std::string source;
        if (!AbsoluteItem(path, source)) {
            ZebLogInfo("%s: %s: %s", Verb(kind), path.c_str(), ZebGetSystemErrorText(EINVAL).c_str());
            ok = false;
            continue;
        }
        const std::string target = singleTarget.empty() ? Joined(folder, Base(source)) : singleTarget;
        const Outcome outcome = Transfer(kind, source, target);
        if (outcome == Outcome::Cancelled) return false;
        if (outcome == Outcome::Failed) ok = false;
    }
    return ok;
}

}  // namespace

bool ZebMoveItems(const std::vector<QZString>& paths, const QZString& destination) {
    std::string folder;
    if (!ZebIsDirectory(destination) || !AbsoluteFolder(destination, folder)) {
        ZebLogError("move: destination does not exist or is not a directory");
        return false;
    }
    return TransferAll(Kind::Move, paths, folder, std::string());
}

bool ZebCopyItems(const std::vector<QZString>& paths, const QZString& destination) {
    const bool isFolder = ZebIsDirectory(destination);
    if (paths.size() > 1 && !isFolder) {
        ZebLogError("copy: destination does not exist or is not a directory");
        return false;
    }
    std::string target;
    // A destination that is not a folder becomes the name of the copy, so the stricter form that
    // rejects the root applies.
    if (!(isFolder ? AbsoluteFolder(destination, target) : AbsoluteItem(destination, target))) {
        ZebLogInfo("copy: %s: %s", destination.c_str(), ZebGetSystemErrorText(EINVAL).c_str());
        return false;
    }
    // Into the folder under each item's own name, or the single item under the new name.
    return isFolder ? TransferAll(Kind::Copy, paths, target, std::string())
                    : TransferAll(Kind::Copy, paths, std::string(), target);
}

// Opening truncates an existing file, so its old content is gone before the first byte is written.
bool ZebWriteFile(const QZString& path, const QZString& text) {
    std::string native;
    if (!ZebPathToNative(path, native)) return false;
    ZebUniqueFd fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd.Valid()) {
        ZebLogInfo("writeFile: %s: %s", path.c_str(), ZebGetSystemErrorText(errno).c_str());
        return false;
    }
    const std::string_view bytes = text.ToStringView();
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        // A signal arrived before anything was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as an error too, since the loop would otherwise never advance; errno is not
        // set then, so EIO stands in for it.
        if (n <= 0) {
            ZebLogInfo("writeFile: %s: %s", path.c_str(), ZebGetSystemErrorText(n < 0 ? errno : EIO).c_str());
            return false;
        }
        // A write may take only part of the bytes; the next round starts after them.
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on closing, so this result counts as well.
    return ::close(fd.Release()) == 0;
}
