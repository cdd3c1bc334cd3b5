/*
 * Folds names to upper case, measures them in UTF-16 units and splits key paths at backslashes.
 * AppendFolded serves both single names and whole paths and reports the length as it goes, which
 * lets FoldRegistryKeyPath fold and check in one pass. SplitRegistryKeyPath yields views into the
 * caller's text instead, which RegistryFoldedPath can fold afterwards. Both routes trim and refuse
 * paths by the same rules, so a path gets the same folded form either way.
 */
#include "platform/registry/RegistryNames.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

// Appends the folded name; returns its length in UTF-16 units.
std::size_t AppendFolded(std::string& out, std::string_view name) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<int32_t>(name.size());
    std::size_t units = 0;
    int32_t i = 0;
    // ASCII, the usual case, in one tight run.
    const std::size_t start = out.size();
    // Room for the whole name is made first so that the run can write through a raw pointer; the
    // resize after it drops the part not filled.
    out.resize(start + name.size());
    char* dst = out.data() + start;
    while (i < length && bytes[i] < 0x80) {
        const std::uint8_t c = bytes[i++];
        *dst++ = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    }
    units += static_cast<std::size_t>(i);
    out.resize(start + static_cast<std::size_t>(i));
    while (i < length) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead >= 'a' && lead <= 'z' ? static_cast<char>(lead - 'a' + 'A')
                                                     : static_cast<char>(lead));
            ++i;
            ++units;
            continue;
        }
        const int32_t begin = i;
        UChar32 c;
        // Moves i past the character read and sets c negative for malformed bytes.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            // Malformed bytes are kept as they are and count one unit each, just as
            // RegistryNameUnits counts them.
            out.append(name.data() + begin, static_cast<std::size_t>(i - begin));
            units += static_cast<std::size_t>(i - begin);
            continue;
        }
        // A two-byte "é" is one unit, while U+1F600 takes four bytes and is two units, a surrogate
        // pair.
        units += c > 0xFFFF ? 2 : 1;
        // The platform folded UTF-16 units, so characters beyond the BMP keep their case.
        const UChar32 upper = c <= 0xFFFF ? u_toupper(c) : c;
        // Encoded afresh because the upper-case form may differ in size: the dotless "ı" has two
        // bytes and becomes the one-byte "I".
        char encoded[U8_MAX_LENGTH];
        int32_t n = 0;
        UBool error = false;
        U8_APPEND(reinterpret_cast<std::uint8_t*>(encoded), n, U8_MAX_LENGTH, upper, error);
        if (error) {
            out.append(name.data() + begin, static_cast<std::size_t>(i - begin));
        } else {
            out.append(encoded, static_cast<std::size_t>(n));
        }
    }
    return units;
}

}  // namespace

std::string RegistryFoldName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    AppendFolded(out, name);
    return out;
}

// Has to count exactly as AppendFolded does, since SplitRegistryKeyPath checks the limit with this
// function and FoldRegistryKeyPath with the other.
std::size_t RegistryNameUnits(std::string_view name) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<int32_t>(name.size());
    std::size_t units = 0;
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        units += c < 0 ? static_cast<std::size_t>(i - start) : (c > 0xFFFF ? 2 : 1);
    }
    return units;
}

namespace {
// A key path without the separators that lead or trail it.
std::string_view TrimBackslashes(std::string_view path) {
    // "\A\B\" becomes "A\B"; a path of backslashes alone becomes empty, which the callers treat as
    // the root.
    const std::size_t first = path.find_first_not_of('\\');
    if (first == std::string_view::npos) {
        return {};
    }
    return path.substr(first, path.find_last_not_of('\\') - first + 1);
}
}  // namespace

// An empty path succeeds with no components. A doubled backslash inside a path makes an empty name
// and fails, and the list is cleared so that no partial result remains. The components are views,
// so the text behind path must outlive them.
bool SplitRegistryKeyPath(std::string_view path, std::vector<std::string_view>& components) {
    components.clear();
    path = TrimBackslashes(path);
    while (!path.empty()) {
        const std::size_t slash = path.find('\\');
        // Without a further backslash slash is npos, and substr takes all that is left.
        const std::string_view name = path.substr(0, slash);
        if (name.empty() || RegistryNameUnits(name) > kRegistryMaxKeyNameUnits) {
            components.clear();
            return false;
        }
        components.push_back(name);
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return true;
}

std::string RegistryFoldedPath(const std::vector<std::string_view>& components) {
    std::string out;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) {
            out.push_back('\\');
        }
        AppendFolded(out, components[i]);
    }
    return out;
}

// Folds "Software\Test" to "SOFTWARE\TEST" without a list of components. The path must not point
// into out, which is cleared before the path is read.
bool FoldRegistryKeyPath(std::string_view path, std::string& out) {
    out.clear();
    path = TrimBackslashes(path);
    while (!path.empty()) {
        const std::size_t slash = path.find('\\');
        const std::string_view name = path.substr(0, slash);
        if (name.empty()) {
            out.clear();
            return false;
        }
        // The name is already in out when its length is known, so a refusal has to clear what was
        // written.
        if (AppendFolded(out, name) > kRegistryMaxKeyNameUnits) {
            out.clear();
            return false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        out.push_back('\\');
        path.remove_prefix(slash + 1);
    }
    return true;
}

// The caller's string is refilled, so name must not be a view into it.
void FoldRegistryName(std::string_view name, std::string& out) {
    out.clear();
    AppendFolded(out, name);
}
