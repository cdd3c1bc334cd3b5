#pragma once
// The engine's command line, read once at start-up before anything else is set up. The child role
// is taken only when the first argument is "--child" (the manager always starts its children that
// way); its widget path is every later argument joined by single blanks, so a path that a shell
// split at its blanks comes back whole. In the manager role the four server switches ("Register",
// "Regserver", "Unregister", "Unregserver", after one "/" or "-", compared without case) are
// recognised; the first other argument that does not begin with "-" names the widget to open.
// Pure functions; any thread.
#include <string>
#include <vector>

struct ZebCommandLine {
    enum class ServerSwitch { None, Register, Unregister };

    bool child = false;
    // The child's widget path ("" when "--child" came alone).
    std::string childPath;
    ServerSwitch serverSwitch = ServerSwitch::None;
    // The manager's widget to open; "" when none was named.
    std::string widgetPath;
};

// Reads the arguments after the program's name.
ZebCommandLine ZebParseCommandLine(const std::vector<std::string>& arguments);

// What a second start hands to the running manager: a relative path that names something in the
// given working folder becomes absolute there; a bare name that names nothing there stays as it is,
// so the running manager still looks it up in the user's widgets folder.
std::string ZebAbsoluteWidgetPath(const std::string& path, const std::string& workingFolder);
