#pragma once
// The service's log: one line per call on standard error, which the service manager keeps in
// the journal. Each line is written with one write, so lines of concurrent workers never mix.
// Text from clients goes through Printable first and never serves as a format.
#include <string>
#include <string_view>

namespace updsvc {

void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `text` with bytes outside printable ASCII (and backslash and quote) as \xNN, cut to
// `limit` bytes of the input, so one client string can neither forge a line nor flood the log.
std::string Printable(std::string_view text, std::size_t limit = 512);

}  // namespace updsvc
