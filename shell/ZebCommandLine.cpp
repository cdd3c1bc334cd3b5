/*
 * Sorts the start arguments into a child's or a manager's start and resolves relative widget
 * paths. Arguments that fit nowhere are skipped without an error.
 */
#include "shell/ZebCommandLine.h"

#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr const char* kChildSwitch = "--child";

// One leading character is skipped, so "/Register" and "-regserver" match but "--register" does
// not. A path such as "/home/a" gives None and can still name the widget.
ZebCommandLine::ServerSwitch SwitchOf(const std::string& argument) {
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
        return ZebCommandLine::ServerSwitch::None;
    const char* word = argument.c_str() + 1;
    if (strcasecmp(word, "Register") == 0 || strcasecmp(word, "Regserver") == 0)
        return ZebCommandLine::ServerSwitch::Register;
    if (strcasecmp(word, "Unregister") == 0 || strcasecmp(word, "Unregserver") == 0)
        return ZebCommandLine::ServerSwitch::Unregister;
    return ZebCommandLine::ServerSwitch::None;
}

}  // namespace

ZebCommandLine ZebParseCommandLine(const std::vector<std::string>& arguments) {
    ZebCommandLine line;
    if (!arguments.empty() && arguments[0] == kChildSwitch) {
        line.child = true;
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            // "--child", "/w/My", "Clock" gives "/w/My Clock".
            if (i > 1) line.childPath += ' ';
            line.childPath += arguments[i];
        }
        return line;
    }
    for (const std::string& argument : arguments) {
        const ZebCommandLine::ServerSwitch serverSwitch = SwitchOf(argument);
        if (serverSwitch != ZebCommandLine::ServerSwitch::None) {
            // The first switch wins; later ones are dropped and never taken for a path.
            if (line.serverSwitch == ZebCommandLine::ServerSwitch::None) line.serverSwitch = serverSwitch;
            continue;
        }
        if (argument.empty() || argument[0] == '-') continue;  // another program's switch
        if (line.widgetPath.empty()) line.widgetPath = argument;
    }
    return line;
}

// "clock" with folder "/home/u" becomes "/home/u/clock" if stat succeeds there; if it fails for
// whatever reason, "clock" comes back unchanged.
std::string ZebAbsoluteWidgetPath(const std::string& path, const std::string& workingFolder) {
    if (path.empty() || path[0] == '/' || workingFolder.empty()) return path;
    std::string candidate = workingFolder;
    if (candidate.back() != '/') candidate += '/';
    candidate += path;
    struct stat status {};
    return ::stat(candidate.c_str(), &status) == 0 ? candidate : path;
}
