#pragma once
// Path forms: scripts see paths with "/" separators and may escape a blank as backslash-blank;
// platform paths here use "/" too, so the conversions only deal with those escapes, stray
// backslashes of widgets written for another platform, and a trailing separator. Full paths are
// made lexically (no links resolved, nothing looked up on disk) and have no length limit.
// Pure functions but for the current directory that ZebGetFullPath reads; any thread.
#include <string>

#include "core/QZString.h"

// Drops one trailing "/" (the root "/" stays).
QZString ZebPlatformPathToScript(const QZString& path);

// Every backslash-blank becomes a blank, then every remaining backslash a "/".
QZString ZebScriptPathToPlatform(const QZString& path);

// The absolute form: a relative path is put below the current directory, then "." and ".."
// components and repeated separators are resolved by the text alone ("/.." stays "/"); a trailing
// "/" is kept. "" for an empty path, a path holding a NUL character, or when the current directory
// cannot be read as UTF-8.
QZString ZebGetFullPath(const QZString& path);

// ZebPlatformPathToScript(ZebGetFullPath(path)).
QZString ZebResolvePath(const QZString& path);

// One trailing "/" is dropped; then the part before the last "/" (parent; "/" for a name right
// below the root) or after it (last component). The root is its own parent and last component; a
// path without any "/" is returned unchanged by both.
QZString ZebPathGetParent(const QZString& path);
QZString ZebPathGetLastComponent(const QZString& path);

// The bytes to hand to the system for a path: false for an empty path and for one that holds a NUL
// character (the system would see only the text before it, another path).
bool ZebPathToNative(const QZString& path, std::string& native);
