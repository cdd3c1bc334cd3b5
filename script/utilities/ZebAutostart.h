#pragma once
// Stands in for the shortcut in the user's Startup folder: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/Quillomatics.desktop, that starts the running executable when the user
// logs in. The executable's path is quoted by the desktop-entry rules, so any path starts exactly
// that program with no arguments.
// Thread: the user-interface thread.
#include <string>

#include "core/QZString.h"

inline constexpr const char* kZebProductName = "Quillomatics";

// Writes (or replaces) the entry for the running executable; failures are silent.
void ZebInstallStartupShortcut();

// The entry's text for an executable.
std::string ZebAutostartEntry(const std::string& executable);

// One argument of an Exec line, quoted where the desktop-entry rules ask for it, then escaped as a
// desktop-entry string value.
std::string ZebDesktopExecArgument(const std::string& argument);
