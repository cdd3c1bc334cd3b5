#pragma once
// The command line a client sends and the argument list it becomes. Programs are always started
// with an argument list, never through a shell, so nothing in the line is interpreted but the
// quoting rules below.
#include <string>
#include <string_view>
#include <vector>

namespace updsvc {

// Appended when the service does not run with full rights, so an installer started by it does
// not wait for a user who cannot see it.
inline constexpr std::string_view kSilentSuffix = " /verysilent";
// The line as passed: cut to 1023 bytes under full rights, else to 992 bytes plus the suffix.
inline constexpr std::size_t kCommandLineLimit = 1023;
inline constexpr std::size_t kSilentCommandLineLimit = 992;

std::string BuildCommandLine(std::string_view clientLine, bool serviceHasFullRights);

// Splits a line the way the Windows C runtime builds argv, as the programs clients name expect:
// - the first word (the program name) ends at a blank or tab outside quotes; quotes in it only
//   toggle quoting and backslashes are plain characters;
// - in the other words, 2n backslashes before a quote give n backslashes and the quote toggles
//   quoting; 2n+1 backslashes before a quote give n backslashes and a literal quote; backslashes
//   before anything else stay as they are; "" inside quotes gives a literal quote.
// An empty or blank line gives no words.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace updsvc
