/*
 * Both tests convert the path first, so one that cannot be converted gives false without a system
 * call; stat follows links, lstat does not.
 */
#include "core/ZebFileTests.h"

#include <sys/stat.h>

#include <string>

#include "core/ZebPathForms.h"

bool ZebIsDirectory(const QZString& path) {
    std::string native;
    struct stat status {};
    return ZebPathToNative(path, native) && ::stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool ZebItemExists(const QZString& path) {
    std::string native;
    struct stat status {};
    return ZebPathToNative(path, native) && ::lstat(native.c_str(), &status) == 0;
}
