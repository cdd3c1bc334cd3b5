/*
 * Treats paths and file names as plain bytes: comparisons fold just the ASCII letters to upper
 * case, and cuts are made at a "/" or at an extension. Text results are new strings, so they don't
 * depend on the views passed in. Two functions reach the file system, one through stat and one by
 * reading a directory, and both report failure in their result (false, or an empty list).
 */
#include "core/ZebWidgetPathText.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "core/ZebPathForms.h"
#include "platform/codepage/ZebCodePage.h"

namespace {

// Upper case, as NTFS orders names: "_" sorts after the letters.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return UpperAscii(c); });
    return upper;
}

// Takes off one slash at most and leaves a lone "/" whole: "/a/" becomes "/a", but the root stays
// the root.
std::string_view WithoutTrailingSlash(std::string_view path) {
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

bool ZebEndsWithNoCase(std::string_view text, std::string_view suffix) {
    // The size test has to come first: with a longer suffix the subtraction would wrap and substr
    // would throw.
    return text.size() >= suffix.size() &&
           UpperAscii(text.substr(text.size() - suffix.size())) == UpperAscii(suffix);
}

std::string ZebCutBeforeNoCase(std::string_view text, std::string_view extension) {
    // Folding maps one byte to one byte, so an offset in the folded copy also fits the original:
    // "Clock.WIDGET.zip" cut at ".widget" is found at 5 and gives "Clock".
    const std::size_t at = UpperAscii(text).find(UpperAscii(extension));
    return std::string(at == std::string::npos ? text : text.substr(0, at));
}

std::string ZebLastPathComponent(std::string_view path) {
    path = WithoutTrailingSlash(path);
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ZebParentPath(std::string_view path) {
    path = WithoutTrailingSlash(path);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string();
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

bool ZebPathExists(const QZString& path) {
    std::string native;
    struct stat status {};
    return ZebPathToNative(path, native) && ::stat(native.c_str(), &status) == 0;
}

std::vector<std::string> ZebSortedFolderNames(const std::string& folder) {
    std::vector<std::string> names;
    // The unique_ptr closes the directory on every way out, and skips the close when opendir gave
    // null.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == ".." || !ZebIsStrictUtf8(name)) continue;
        // Copied at once, because the next readdir may overwrite the entry.
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = UpperAscii(a);
        const std::string ub = UpperAscii(b);
        // Names that fold alike, such as "a" and "A", need the byte comparison; otherwise their
        // order would depend on readdir.
        return ua != ub ? ua < ub : a < b;
    });
    return names;
}
