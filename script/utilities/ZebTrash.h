#pragma once
// Stands in for the platform's recycle bin: the freedesktop.org Trash of this user, that is the
// home trash ($XDG_DATA_HOME/Trash) and the ".Trash-<uid>" folder of every mounted volume. Items
// move into the trash of their own volume (the home trash for the home volume) by renaming, with an
// info file that names where they came from; nothing is copied between volumes. Emptying asks the
// user first, as the platform's own bin does.
// Thread: the user-interface thread.
#include <cstdint>
#include <vector>

#include "core/QZString.h"

// The number of items and the bytes they hold, over every trash of the user; true (an absent trash
// counts as empty).
bool ZebGetTrashInfo(std::uint64_t& items, std::uint64_t& bytes);

// Asks through the engine's message box whether to delete the items for good, then deletes every
// item of every trash; false when the user declined or something could not be deleted. An empty
// trash is not asked about.
bool ZebEmptyTrash();

// Shows the trash in the file manager ("trash:///"); false when nothing could show it.
bool ZebOpenTrash();

// Moves every item into the trash, without asking; true when all of them went. An item that could
// not go stays where it is, with a log line "moveToTrash: <path>: <reason>".
bool ZebMoveToRecycleBin(const std::vector<QZString>& paths);
