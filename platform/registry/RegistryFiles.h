#pragma once
// The files of the registry stand-in as the file system holds them: where the current user's
// configuration lives, folders and database files created private to the user (0700 and 0600),
// and the identity of a file, by which a store notices that its files were moved or replaced
// under it. Thread: any.
#include <sys/types.h>

#include <string>

// One file as the file system knows it (device and inode); two identities are equal only when both
// are known and name the same file.
struct RegistryFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;

    static RegistryFileIdentity Of(const std::string& path);
    bool operator==(const RegistryFileIdentity& other) const {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

// $XDG_CONFIG_HOME when it is an absolute path, else the home folder's ".config" ($HOME, else the
// account's home folder).
std::string RegistryUserConfigFolder();
// The folder part of a path ("" when it has none).
std::string RegistryFolderOf(const std::string& path);
// Creates the folder and the folders above it that are missing, each private to the user. False
// (errno says why) when that fails or a file stands in the way.
bool MakePrivateRegistryFolders(const std::string& folder);
// Creates the file when missing (mode 0600) and takes the rights of group and others off one that
// has any. 0 when it could be opened, else errno.
int MakePrivateRegistryFile(const std::string& path);
