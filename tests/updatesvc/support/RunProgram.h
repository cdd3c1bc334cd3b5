#pragma once
// Running a helper program (openssl) from a test: an argument list, never a shell.
#include <string>
#include <vector>

namespace updsvc::test {

// Runs `argv` with standard input from /dev/null and waits; the exit status, or -1 when it could
// not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& argv);

// The first directory of PATH that holds an executable `name`, or "".
std::string FindProgram(const std::string& name);

}  // namespace updsvc::test
