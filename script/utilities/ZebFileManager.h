#pragma once
// The desktop's file manager over its D-Bus interface org.freedesktop.FileManager1 on the session
// bus: show folders, or show items selected in their folders. Calls are sent without waiting, so a
// file manager that is slow to start never holds up the user-interface thread; an error reply that
// comes back later is logged and runs the caller's fallback.
// Thread: the user-interface thread (replies arrive through its event loop).
#include <QStringList>
#include <functional>

inline constexpr const char* kZebFileManagerService = "org.freedesktop.FileManager1";
inline constexpr const char* kZebFileManagerPath = "/org/freedesktop/FileManager1";
inline constexpr const char* kZebFileManagerInterface = "org.freedesktop.FileManager1";

// True when the session bus runs a file manager service or can start one.
bool ZebFileManagerAvailable();

// Calls ShowFolders or ShowItems with the URIs; false (nothing sent) without a file manager. The
// fallback runs when the file manager answers with an error.
bool ZebFileManagerShow(const char* method, const QStringList& uris, std::function<void()> fallback);
