#pragma once
// Stands in for the platform shell's move and copy operations and for the engine's text-file
// write. Moves rename; across volumes they copy and then delete the source. Copies are made under a
// temporary name beside the target and take the target's name only once complete. An item already
// at the target's name is replaced only when the user says so in the engine's message box
// ("Replace", "Skip" or "Cancel"); a replaced item is deleted only after its replacement is in
// place. An item is never moved or copied onto itself or into its own folder tree. Links are moved
// and copied as links.
// Thread: the user-interface thread.
#include <vector>

#include "core/QZString.h"

// Moves every path into the destination folder. The destination must be an existing folder, else
// the error line "move: destination does not exist or is not a directory" and false. True when no
// item failed and the user did not cancel; a skipped item does not count as failed.
bool ZebMoveItems(const std::vector<QZString>& paths, const QZString& destination);

// Copies every path into the destination folder; a single path may instead be copied to a new name
// (the destination then names the copy). With more than one path the destination must be an
// existing folder, else the error line "copy: destination does not exist or is not a directory".
bool ZebCopyItems(const std::vector<QZString>& paths, const QZString& destination);

// Writes the text's bytes unchanged (no byte-order mark, line ends as they are), replacing the
// file; true when every byte was written, false when the file cannot be opened or written.
bool ZebWriteFile(const QZString& path, const QZString& text);
