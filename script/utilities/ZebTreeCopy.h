#pragma once
// Copies a file, a link or a folder tree to a new name, never following a link: links are copied
// as links, folders walked through opened descriptors. Files keep their permission bits and times.
// Sockets, devices and pipes are not copied (the copy fails). Works on the system's own bytes, so
// names need not be UTF-8.
// Thread: any.
#include <string>

// Copies source to target, which must not exist; false with errno's code in error, and whatever was
// made of the target removed again.
bool ZebCopyTree(const std::string& source, const std::string& target, int& error);
