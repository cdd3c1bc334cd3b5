#pragma once
// Stands in for the shell's display name of an item: the name a file manager shows, which for a
// file or folder here is its own name ("/" for the root).
// Thread: any.
#include "core/QZString.h"

// The item's name; "" when there is no item at the path.
QZString ZebGetDisplayName(const QZString& path);
