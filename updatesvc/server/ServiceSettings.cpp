/*
 * Overlays environment variables on the settings the caller passes in. FromEnvironment goes
 * through the variables in a fixed order and stops at the first bad one, with its reason in the
 * error string. A variable that is not set leaves its field as it was, so the defaults of the
 * struct survive.
 */
#include "updatesvc/server/ServiceSettings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace updsvc {
namespace {

// T is deduced from min, max and value together, so all three need exactly the same type; that is
// why callers write 1U or std::uint64_t{1}.
template <typename T>
bool ReadNumber(const char* name, T min, T max, T& value, std::string& error) {
    const char* text = std::getenv(name);
    if (text == nullptr) return true;
    std::string_view view(text);
    T parsed{};
    auto [ptr, ec] = std::from_chars(view.data(), view.data() + view.size(), parsed);
    // from_chars stops at the first character it cannot use, so the end pointer must be checked
    // too: "12x" parses as 12 but is refused. An empty variable is an error, not a way to ask for
    // the default.
    if (view.empty() || ec != std::errc() || ptr != view.data() + view.size() || parsed < min ||
        parsed > max) {
        error = std::string(name) + " must be a number from " + std::to_string(min) + " to " +
                std::to_string(max);
        return false;
    }
    value = parsed;
    return true;
}

bool ReadMilliseconds(const char* name, long long min, long long max, std::chrono::milliseconds& value,
                      std::string& error) {
    // Starts from the current value, so an unset variable writes the same duration back.
    long long ms = value.count();
    if (!ReadNumber(name, min, max, ms, error)) return false;
    value = std::chrono::milliseconds(ms);
    return true;
}

}  // namespace

// On false, fields read before the bad variable have already been changed, so the settings are not
// to be used then.
bool ServiceSettings::FromEnvironment(ServiceSettings& settings, std::string& error) {
    if (const char* path = std::getenv("QUILLOMATICS_UPDSVC_SOCKET")) {
        if (path[0] != '/') {
            error = "QUILLOMATICS_UPDSVC_SOCKET must be an absolute path";
            return false;
        }
        settings.socketPath = path;
    }
    constexpr long long kDay = 24LL * 3600 * 1000;
    if (!ReadNumber("QUILLOMATICS_UPDSVC_MAX_WORKERS", 1U, 4096U, settings.maxWorkers, error) ||
        !ReadNumber("QUILLOMATICS_UPDSVC_MAX_WORKERS_PER_USER", 1U, 4096U, settings.maxWorkersPerUser,
                    error) ||
        !ReadMilliseconds("QUILLOMATICS_UPDSVC_READ_TIMEOUT_MS", 1, kDay, settings.readTimeout, error) ||
        !ReadNumber("QUILLOMATICS_UPDSVC_MAX_PROGRAM_BYTES", std::uint64_t{1}, std::uint64_t{1} << 40,
                    settings.maxProgramBytes, error) ||
        !ReadNumber("QUILLOMATICS_UPDSVC_MAX_BYTES_IN_FLIGHT", std::uint64_t{1}, std::uint64_t{1} << 40,
                    settings.maxBytesInFlight, error) ||
        !ReadNumber("QUILLOMATICS_UPDSVC_MAX_BYTES_IN_FLIGHT_PER_USER", std::uint64_t{1},
                    std::uint64_t{1} << 40, settings.maxBytesInFlightPerUser, error) ||
        !ReadMilliseconds("QUILLOMATICS_UPDSVC_STOP_WAIT_MS", 0, kDay, settings.stopWait, error))
        return false;
#if QZ_UPDSVC_TEST_SETTINGS
    if (const char* table = std::getenv("QUILLOMATICS_UPDSVC_SESSION_TABLE")) settings.sessionTable = table;
    if (!ReadMilliseconds("QUILLOMATICS_UPDSVC_START_DELAY_MS", 0, 60000, settings.startDelay, error))
        return false;
#endif
    return true;
}

}  // namespace updsvc
