#pragma once
// Small file helpers for the update service's tests; each throws std::runtime_error on failure.
#include <string>

namespace updsvc::test {

void WriteFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
std::string ReadFile(const std::string& path);
// `count` bytes of a fixed pseudo-random sequence (the same for the same seed).
std::string PseudoRandomBytes(std::size_t count, unsigned seed);

}  // namespace updsvc::test
