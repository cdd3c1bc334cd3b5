/*
 * Locates the user's configuration folder and prepares private folders and files through plain
 * POSIX calls. The functions share no state of their own and work from the environment and the
 * file system at the time of the call. The folder part of a path is what the folder creation
 * expects, and an empty one counts as nothing to create.
 */
#include "platform/registry/RegistryFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/ZebUniqueFd.h"

RegistryFileIdentity RegistryFileIdentity::Of(const std::string& path) {
    RegistryFileIdentity identity;
    struct stat st;
    // stat follows symbolic links, so the identity is that of the target. On failure known stays
    // false, and such an identity is unequal even to itself.
    if (::stat(path.c_str(), &st) == 0) {
        identity.device = st.st_dev;
        identity.inode = st.st_ino;
        identity.known = true;
    }
    return identity;
}

std::string RegistryUserConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] != '\0') {
        home = env;
    } else {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
            home = found->pw_dir;
        }
    }
    return home + "/.config";
}

std::string RegistryFolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // "/a/x.db" gives "/a"; both "x.db" and "/x.db" give an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool MakePrivateRegistryFolders(const std::string& folder) {
    if (folder.empty()) {
        return true;
    }
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const std::size_t slash = folder.find_last_of('/');
    // Parents come first: with only "/a" present, "/a/b/c" recurses to create "/a/b" and then
    // makes "c". The test slash > 0 ends the recursion at the file system's root.
    if (slash != std::string::npos && slash > 0 && !MakePrivateRegistryFolders(folder.substr(0, slash))) {
        return false;
    }
    // Another process may create the folder between the stat above and this call, so EEXIST counts
    // as success.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

int MakePrivateRegistryFile(const std::string& path) {
    // Created private before SQLite sees it; the journal files take the same mode.
    ZebUniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) {
        return errno;
    }
    struct stat st;
    // The mode given to open applies only to a file it creates, so an older file is checked here.
    if (::fstat(fd.Get(), &st) == 0 && (st.st_mode & 077) != 0) {
        ::fchmod(fd.Get(), 0600);
    }
    return 0;
}
