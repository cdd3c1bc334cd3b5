/*
 * Builds an XDG autostart entry for the running program and writes it into the startup folder. The
 * installer looks up the folder and the executable, has the entry text built, and hands it to a
 * writer that fills a temporary file and renames it into place. The path passes through two layers
 * of escaping, first as an Exec argument and then as a desktop-entry string, and that order
 * matters.
 */
#include "script/utilities/ZebAutostart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "core/ZebFolders.h"
#include "platform/ZebUniqueFd.h"
#include "platform/process/SelfExecutable.h"

namespace {

constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// The escapes of a desktop-entry string value.
std::string StringEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The temporary file sits beside the target so that the rename stays on one volume and swaps the
// file in one step; a reader sees the old entry or the new one, not half of it.
bool WriteWhole(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    ZebUniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.Valid()) return false;
    const bool written = ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::close(fd.Release()) == 0;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string ZebDesktopExecArgument(const std::string& argument) {
    // An empty argument is quoted too, since it would otherwise vanish from the line.
    const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
    std::string arg;
    for (const char c : argument) {
        if (c == '%') {
            arg += "%%";  // a literal percent sign, not a field code
        } else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            arg += '\\';
            arg += c;
        } else {
            arg += c;
        }
    }
    // With the path /a b$ the first layer gives "/a b\$" in quotes, and the second doubles the
    // backslash to "/a b\\$".
    return StringEscaped(quote ? "\"" + arg + "\"" : arg);
}

std::string ZebAutostartEntry(const std::string& executable) {
    return std::string("[Desktop Entry]\nType=Application\nName=") + kZebProductName +
           "\nExec=" + ZebDesktopExecArgument(executable) + "\n";
}

void ZebInstallStartupShortcut() {
    QZString folder;
    ZebGetFolderPath(kZebFolderStartup, folder);
    const std::string executable = qz::SelfExecutablePath();
    if (folder.IsEmpty() || executable.empty()) return;
    std::error_code ignored;
    // An error here can be ignored because the open in WriteWhole then fails as well.
    std::filesystem::create_directories(folder.ToStdString(), ignored);
    WriteWhole(folder.ToStdString() + "/" + kZebProductName + ".desktop", ZebAutostartEntry(executable));
}
