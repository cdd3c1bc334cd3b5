#pragma once
// Deletes a folder with everything in it, and never anything outside it: links inside the tree are
// removed as links, never followed, and a link given as the folder is removed itself. The walk works
// on opened folders (not on path texts), so a folder swapped for a link while it runs is not entered.
// Paths of any length and names that are not UTF-8 are handled. User-interface thread (it logs).
#include <string>

#include "core/QZString.h"

// True when the folder itself was removed. Whatever could not be deleted stays and the first
// failure is logged (information level) as "delete: <path>: <system text>". A path that names a
// file is not deleted (false).
bool ZebDeleteFolderTree(const QZString& folder);

// The same for a path in the system's own bytes, whose names need not be UTF-8.
bool ZebDeleteFolderTreeNative(const std::string& folder);

// The same for the item `name` of the open folder `folderFd`, so that the folder the caller checked
// is the one whose item goes, whatever its path leads to meanwhile. The name is one component;
// shownPath names the item in the log line.
bool ZebDeleteFolderTreeAt(int folderFd, const std::string& name, const std::string& shownPath);
