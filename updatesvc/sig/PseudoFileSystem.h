#pragma once
// Kernel pseudo file systems: their files look like regular files but are made by the kernel as
// they are read. A read may wait for ever (the kernel log), take data away from every other
// reader, or never reach an end, and none of them holds a program, so they are refused before
// anything is read from them. Told apart by the file system type of an open descriptor
// (fstatfs), so no path trick can hide them.
#include <cstdint>

namespace updsvc {

// The name of the pseudo file system with the statfs type `type` ("proc", "sysfs", ...), or
// nullptr for any other file system (disk file systems, tmpfs, network file systems).
const char* PseudoFileSystemName(std::int64_t type) noexcept;

}  // namespace updsvc
