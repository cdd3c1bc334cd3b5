#pragma once
// Stands in for the platform shell's "open" and for revealing a file in the file manager: documents
// and web addresses open in the desktop's program for them (QDesktopServices, which starts it from
// an argument list, never through a shell); an item is revealed selected in its folder through the
// file manager's D-Bus interface, or, without one, its folder is opened.
// Thread: the user-interface thread.
#include "core/QZString.h"

// Opens the file or folder (made absolute first); false for an empty or missing path and when no
// program could be started, each logged (information level) as "open: <path>: <reason>".
bool ZebOpenDocument(const QZString& path);

// Opens the address; a text without "://" is taken as "http://" followed by it. False when the
// address is not valid or no program could be started.
bool ZebOpenURL(const QZString& text);

// Shows the item selected in its folder; false for a missing path or when nothing could show it.
bool ZebRevealInExplorer(const QZString& path);
