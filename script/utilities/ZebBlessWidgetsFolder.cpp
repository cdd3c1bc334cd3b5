/*
 * Reads the widgets folder's ".directory" file into lines, edits one section of it in memory and
 * writes the result back, or deletes the file when only blank lines remain. The edit is a single
 * pass that tracks whether the current line belongs to the section, so other sections come through
 * in their old order. The new text goes to a temporary file first and replaces the old one by a
 * rename.
 */
#include "script/utilities/ZebBlessWidgetsFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ZebFileTests.h"
#include "core/ZebFolders.h"
#include "core/ZebLocalizedString.h"
#include "platform/ZebUniqueFd.h"

namespace {

constexpr const char* kSection = "[Desktop Entry]";

// Keeps a value on one line, because a raw line break would end the entry and start another.
std::string OneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// A line without "=" counts as all key, since substr then takes the whole line.
std::string KeyOf(const std::string& line) { return Trimmed(line.substr(0, line.find('='))); }

// The lines of the file with the section's Icon and Comment set (on) or the section removed (off).
std::vector<std::string> Edited(const std::vector<std::string>& lines, bool on, const std::string& icon,
                                const std::string& comment) {
    std::vector<std::string> out;
    bool inSection = false;
    bool sectionSeen = false;
    const auto addKeys = [&] {
        out.push_back("Icon=" + OneLine(icon));
        out.push_back("Comment=" + OneLine(comment));
    };
    for (const std::string& line : lines) {
        const std::string trimmed = Trimmed(line);
        if (!trimmed.empty() && trimmed.front() == '[') {
            // Reaching the next header closes the section, so the fresh keys go in before that
            // header is copied. With Icon=old and Name=x in the section, the result is Name=x,
            // Icon, Comment.
            if (inSection && on) addKeys();
            inSection = trimmed == kSection;
            sectionSeen = sectionSeen || inSection;
            // When turning off, the header is dropped here and the branch below drops each line up
            // to the next header.
            if (inSection && !on) continue;
        } else if (inSection && (!on || KeyOf(line) == "Icon" || KeyOf(line) == "Comment")) {
            continue;
        }
        out.push_back(line);
    }
    // A section that runs to the end of the file has no following header to trigger the keys.
    if (on && inSection) addKeys();
    if (on && !sectionSeen) {
        // Sets a new section apart from the text before it by one blank line.
        if (!out.empty() && !Trimmed(out.back()).empty()) out.push_back(std::string());
        out.push_back(kSection);
        addKeys();
    }
    return out;
}

bool HasContent(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (!Trimmed(line).empty()) return true;
    }
    return false;
}

}  // namespace

void ZebBlessWidgetsFolder(bool on) {
    const QZString folder = ZebGetMyWidgetsFolder();
    if (folder.IsEmpty() || !ZebIsDirectory(folder)) return;
    const std::string path = folder.ToStdString() + "/.directory";
    std::vector<std::string> lines;
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    const std::string icon = ZebGetResourcesFolder().ToStdString() + "/" + kZebWidgetsFolderIcon;
    const std::vector<std::string> edited =
        Edited(lines, on, icon,
               ZebLocalizedString("Widget Central! Contains your Quillomatics Widgets.").ToStdString());
    // Only turning off can get here, as turning on leaves at least the two keys.
    if (!HasContent(edited)) {
        ::unlink(path.c_str());
        return;
    }
    std::string text;
    for (const std::string& line : edited) text += line + "\n";
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    ZebUniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.Valid()) return;
    // A short write counts as failure, so the old file stays as it was and the temporary one is
    // removed.
    const bool written = ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::close(fd.Release()) == 0;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}
