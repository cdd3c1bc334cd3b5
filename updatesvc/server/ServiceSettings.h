#pragma once
// ServiceSettings: the service's settings, read once at start from its environment (which only
// the administrator controls: the unit file or whoever starts the service).
//
//   QUILLOMATICS_UPDSVC_SOCKET              socket path (default /run/tovUpdSv/tovUpdSv)
//   QUILLOMATICS_UPDSVC_MAX_WORKERS         connections served at once (default 64)
//   QUILLOMATICS_UPDSVC_MAX_WORKERS_PER_USER  of those, per non-root user (default 8)
//   QUILLOMATICS_UPDSVC_READ_TIMEOUT_MS     time a client has to send its request, and the
//                                           time reading its program may take (default 30000)
//   QUILLOMATICS_UPDSVC_MAX_PROGRAM_BYTES   largest program file checked (default 1 GiB)
//   QUILLOMATICS_UPDSVC_MAX_BYTES_IN_FLIGHT  memory all copies of program files may hold at
//                                           once (default 2 GiB)
//   QUILLOMATICS_UPDSVC_MAX_BYTES_IN_FLIGHT_PER_USER  of that, per non-root user (default 1 GiB)
//   QUILLOMATICS_UPDSVC_STOP_WAIT_MS        how long a stop waits for workers (default 5000)
// Test settings (left out of release builds):
//   QUILLOMATICS_UPDSVC_SESSION_TABLE       a session table file used in place of logind
//   QUILLOMATICS_UPDSVC_START_DELAY_MS      a pause between a program's check and its start
#include <chrono>
#include <cstdint>
#include <string>

namespace updsvc {

struct ServiceSettings {
    std::string socketPath = "/run/tovUpdSv/tovUpdSv";
    unsigned maxWorkers = 64;
    unsigned maxWorkersPerUser = 8;
    std::chrono::milliseconds readTimeout{30000};
    std::uint64_t maxProgramBytes = 1ULL << 30;
    std::uint64_t maxBytesInFlight = 2ULL << 30;
    std::uint64_t maxBytesInFlightPerUser = 1ULL << 30;
    std::chrono::milliseconds stopWait{5000};
    std::string sessionTable;
    std::chrono::milliseconds startDelay{0};

    // The settings from the environment; false with the reason in `error` when a variable holds
    // a value that is not valid for it.
    static bool FromEnvironment(ServiceSettings& settings, std::string& error);
};

}  // namespace updsvc
