#pragma once
// The small text and status helpers of the widget record: extension tests without case (ASCII
// case, as the file names of bundles are compared), names cut before an extension, the last
// component of a path, and the status query the record uses for "exists".
// Pure but for ZebPathExists; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "core/QZString.h"

// Whether the text ends in the suffix, ASCII letters compared without case.
bool ZebEndsWithNoCase(std::string_view text, std::string_view suffix);
// The text before the first occurrence of the extension (without case); the whole text when the
// extension does not occur.
std::string ZebCutBeforeNoCase(std::string_view text, std::string_view extension);
// The text after the last "/" (one trailing "/" ignored); the whole text without a "/".
std::string ZebLastPathComponent(std::string_view path);
// The text before the last "/" (one trailing "/" ignored); "/" for a path whose only "/" leads;
// "" without a "/".
std::string ZebParentPath(std::string_view path);
// Whether the status query on the path succeeds (it follows links).
bool ZebPathExists(const QZString& path);
// The names in the folder (not "." or ".."), sorted without case, then byte by byte, so the first
// one is the same on every file system; names that are not UTF-8 are left out.
std::vector<std::string> ZebSortedFolderNames(const std::string& folder);
