/*
 * Converts between script paths and platform paths, makes paths absolute, and splits them into
 * parent and last component. The work is done on the text alone, apart from reading the current
 * directory for a relative path, so a path need not exist and symbolic links are not followed.
 * Failure is an empty string, or false from ZebPathToNative. ZebResolvePath chains the full path
 * and the script form, and an empty result passes through both.
 */
#include "core/ZebPathForms.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// System calls read a path up to its first NUL, so text holding one would name a different file.
bool HasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        // ERANGE means the buffer is too small, so it doubles from 4096 bytes, with the last try
        // at 2 MiB. Other errors give an empty string at once.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

// Lexical normalisation of an absolute path.
std::string Normalised(std::string_view absolute) {
    // The parts point into the argument's text. "/a/./b//../c/" leaves a and c, giving "/a/c/".
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < absolute.size()) {
        while (i < absolute.size() && absolute[i] == '/') ++i;
        const std::size_t end = absolute.find('/', i);
        const std::string_view part = absolute.substr(i, end == std::string_view::npos ? end : end - i);
        i = end == std::string_view::npos ? absolute.size() : end;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." at the root is dropped, so "/../x" becomes "/x".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    if (out.empty()) return "/";
    if (absolute.back() == '/') out += '/';
    return out;
}

// The path without one trailing "/", and the index of its last "/" (npos when none).
std::string_view Trimmed(const QZString& path, std::size_t& lastSlash) {
    std::string_view text = path.ToStringView();
    // Removes a single slash only, so "/a//" still ends in one.
    if (!text.empty() && text.back() == '/') text.remove_suffix(1);
    lastSlash = text.rfind('/');
    return text;
}

// "/" or "//": the root, which is its own parent and last component.
bool IsRoot(const QZString& path) {
    const std::string_view text = path.ToStringView();
    return text == "/" || text == "//";
}

}  // namespace

QZString ZebPlatformPathToScript(const QZString& path) {
    const std::string_view text = path.ToStringView();
    // The length test keeps the root "/" from becoming empty.
    if (text.size() > 1 && text.back() == '/') return QZString(text.substr(0, text.size() - 1));
    return path;
}

QZString ZebScriptPathToPlatform(const QZString& path) {
    QZString out = path;
    out.Replace(QZString("\\ "), QZString(" "));
    out.Replace(U'\\', U'/');
    return out;
}

QZString ZebGetFullPath(const QZString& path) {
    const std::string_view text = path.ToStringView();
    if (text.empty() || HasNul(text)) return QZString();
    std::string absolute;
    if (text.front() == '/') {
        absolute = std::string(text);
    } else {
        absolute = CurrentDirectory();
        if (absolute.empty()) return QZString();
        absolute += '/';
        absolute += text;
    }
    try {
        return QZString(std::string_view(Normalised(absolute)));
    } catch (const QZString::InvalidEncoding&) {
        return QZString();  // a current directory whose name is not UTF-8
    }
}

QZString ZebResolvePath(const QZString& path) { return ZebPlatformPathToScript(ZebGetFullPath(path)); }

// "/a/b/" gives "/a", "/a" gives "/", and a bare name such as "a" is returned as its own parent.
QZString ZebPathGetParent(const QZString& path) {
    if (IsRoot(path)) return QZString("/");
    std::size_t slash = 0;
    const std::string_view text = Trimmed(path, slash);
    if (slash == std::string_view::npos) return QZString(text);
    // A name right below the root has the root as its parent.
    return QZString(text.substr(0, slash == 0 ? 1 : slash));
}

QZString ZebPathGetLastComponent(const QZString& path) {
    if (IsRoot(path)) return QZString("/");
    std::size_t slash = 0;
    const std::string_view text = Trimmed(path, slash);
    if (slash == std::string_view::npos) return QZString(text);
    // "/a/b/" gives "b", as the trailing slash is already gone.
    return QZString(text.substr(slash + 1));
}

bool ZebPathToNative(const QZString& path, std::string& native) {
    const std::string_view text = path.ToStringView();
    // On failure the caller's string keeps its old content.
    if (text.empty() || HasNul(text)) return false;
    native.assign(text);
    return true;
}
