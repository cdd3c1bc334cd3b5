#pragma once
// Key paths and names of the registry stand-in: names compare without case (each code point of the
// Basic Multilingual Plane upper-cased by its simple mapping, independent of the locale, as the
// platform did) and keep the spelling first written. Pure functions; safe on any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Longest key name and value name, in UTF-16 units.
constexpr std::size_t kRegistryMaxKeyNameUnits = 255;
constexpr std::size_t kRegistryMaxValueNameUnits = 16383;

// The form of a name used to compare it (UTF-8). Bytes that are not UTF-8 are kept as they are.
std::string RegistryFoldName(std::string_view name);

// UTF-16 units of a UTF-8 name (a byte that is not UTF-8 counts as one unit).
std::size_t RegistryNameUnits(std::string_view name);

// Splits a key path at backslashes into its key names. Leading and trailing backslashes are
// ignored ("" and "\" name the root, which has no components); an empty name between two
// backslashes, or a name longer than the limit, makes the path invalid (false).
bool SplitRegistryKeyPath(std::string_view path, std::vector<std::string_view>& components);

// The folded path of the components, joined with backslashes ("" for the root).
std::string RegistryFoldedPath(const std::vector<std::string_view>& components);

// The folded path of a key path in one pass (out is replaced): the same as SplitRegistryKeyPath
// followed by RegistryFoldedPath, false for an invalid path.
bool FoldRegistryKeyPath(std::string_view path, std::string& out);
// RegistryFoldName into out (replaced), reusing its room.
void FoldRegistryName(std::string_view name, std::string& out);
