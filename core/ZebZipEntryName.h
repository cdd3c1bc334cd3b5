#pragma once
// How the stored name of a ZIP entry becomes a path below the folder the archive unpacks into. The
// name is decoded (UTF-8 when the entry's general-purpose bit 11 says so, else code page 437),
// backslashes count as separators, and "." and empty components are dropped. A name that could
// reach outside the folder - absolute, with a drive ("C:"), with any ".." component - or that is
// not text in its encoding gives no path at all, and the caller refuses the whole archive.
// Pure and stateless: safe on any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ZebZipEntryPath {
    // The path's components, in UTF-8; each non-empty and neither "." nor "..". Empty only for a
    // directory entry that names the folder itself.
    std::vector<std::string> components;
    // The stored name ended with a separator.
    bool isDirectory = false;

    // The components joined by "/".
    std::string Joined() const;
};

// The decoded name with "/" separators, as a log line shows it; empty when it is not text in its
// encoding.
std::string ZebZipDecodeEntryName(std::string_view storedName, bool utf8Flag);

// The path of a stored name, or nothing (with the reason, when asked for) when the archive must be
// refused for it.
std::optional<ZebZipEntryPath> ZebZipEntryPathOf(std::string_view storedName, bool utf8Flag,
                                                 std::string* reason = nullptr);
