#pragma once
// The two file-status questions of the engine: is there an item at a path, and is it a folder.
// Paths of any length; a path holding a NUL character names nothing. Any thread.
#include "core/QZString.h"

// True when the path names a folder (a link to a folder counts).
bool ZebIsDirectory(const QZString& path);

// True when there is an item at the path: a file, a folder, or a link (also one whose target is
// gone, so that such a link can still be moved or deleted).
bool ZebItemExists(const QZString& path);
