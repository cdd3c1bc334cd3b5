/*
 * Moves whole files between disk and strings as raw bytes, and makes filler content that repeats
 * from run to run.
 */
#include "tests/updatesvc/support/TestFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace updsvc::test {

void WriteFile(const std::string& path, const std::string& bytes, unsigned mode) {
    // The mode given to open is reduced by the umask and ignored for a file that already exists,
    // so fchmod sets it again after the last write.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the rest, so each round goes on from `done`. A return of 0
        // counts as failure, which keeps the loop from spinning.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    ::fchmod(fd, mode);
    ::close(fd);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string PseudoRandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    // The standard fixes mt19937's output, and the low byte is taken without a library-defined
    // distribution, so a seed gives the same bytes with every standard library.
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

}  // namespace updsvc::test
