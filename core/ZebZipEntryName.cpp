/*
 * Turns a stored archive name into path components in two stages: decoding to UTF-8 with forward
 * slashes, then a left-to-right split that drops or refuses components. The path rules run on the
 * decoded text, so a backslash spelling meets the same checks as a slash. Each refusal goes
 * through one helper, which fills in the reason only if the caller gave a place for it.
 */
#include "core/ZebZipEntryName.h"

#include <algorithm>

#include "platform/codepage/ZebCodePage.h"

namespace {

constexpr int kZipNameCodePage = 437;

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsDriveComponent(std::string_view component) {
    if (component.size() < 2 || component[1] != ':') return false;
    const char letter = component[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

std::optional<ZebZipEntryPath> Refuse(std::string* reason, const char* why) {
    if (reason != nullptr) *reason = why;
    return std::nullopt;
}

}  // namespace

std::string ZebZipEntryPath::Joined() const {
    std::string joined;
    for (const std::string& component : components) {
        if (!joined.empty()) joined += '/';
        joined += component;
    }
    return joined;
}

std::string ZebZipDecodeEntryName(std::string_view storedName, bool utf8Flag) {
    std::string name;
    // Bytes below 0x80 take this branch even without the flag, so an ASCII name skips the code
    // page conversion.
    if (utf8Flag || IsAscii(storedName)) {
        if (!ZebIsStrictUtf8(storedName)) return std::string();
        name.assign(storedName);
    } else if (!ZebCodePageToUtf8(kZipNameCodePage, storedName, name)) {
        return std::string();
    }
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::optional<ZebZipEntryPath> ZebZipEntryPathOf(std::string_view storedName, bool utf8Flag,
                                                 std::string* reason) {
    // Must come before decoding, whose empty result is read below as an encoding failure.
    if (storedName.empty()) return Refuse(reason, "the name is empty");
    if (storedName.find('\0') != std::string_view::npos) return Refuse(reason, "the name holds a NUL byte");
    const std::string name = ZebZipDecodeEntryName(storedName, utf8Flag);
    if (name.empty()) return Refuse(reason, "the name is not text in its encoding");
    if (name.front() == '/') return Refuse(reason, "the name is an absolute path");

    ZebZipEntryPath path;
    path.isDirectory = name.back() == '/';
    std::string_view rest(name);
    bool first = true;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        // The npos case ends the loop; npos + 1 would wrap to 0 and yield the same component
        // forever.
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component == "..") return Refuse(reason, "the name has a \"..\" component");
        if (component.empty() || component == ".") continue;
        // Skipped components leave first set, so "./C:/x" is refused just like "C:/x".
        if (first && IsDriveComponent(component)) return Refuse(reason, "the name starts with a drive");
        first = false;
        path.components.emplace_back(component);
    }
    // "./" passes with no components, as a directory; "." is refused.
    if (path.components.empty() && !path.isDirectory) return Refuse(reason, "the name names no file");
    return path;
}
