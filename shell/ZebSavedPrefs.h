#pragma once
// The settings a user carried over from another installation: when no engine version is stored
// yet and the file "SavedPrefs" lies in the local application data folder's
// "Tessivar/Quillomatics/", its content replaces everything below "Software\Tessivar" in the
// settings store, and the file is deleted once that succeeded. The file is a database of the
// store's own schema; the engine never writes it. Its path only ever reaches the database as a
// file name, never as part of a statement.
// Thread: the user-interface thread, at start-up.
#include "core/QZString.h"

inline constexpr const char* kZebSavedPrefsName = "SavedPrefs";
inline constexpr const char* kZebSavedPrefsRoot = "Software\\Tessivar";

// The file's path; "" without a local application data folder.
QZString ZebSavedPrefsPath();
// Restores and deletes the file when no "lastVersion" is stored; true when it was restored.
bool ZebRestoreSavedPrefs();
