// A writer process for the registry reliability tests:
//   registry_writer <database> <writer id> <count> <start time, ms since the epoch> [report]
//     Waits for the start time (so that several writers begin together), then writes <count>
//     distinct values into a few shared keys. With "report", prints the index of every value once
//     its write has returned. Exits 0 when every write succeeded.
//   registry_writer <database> set <key> <name> <text>
//     Writes one REG_SZ value (the text's bytes) and exits 0 when that worked.
//   registry_writer <database> die-in-write
//     Starts a write of the shared change counter and kills itself before finishing it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "platform/registry/RegistryGeneration.h"
#include "platform/registry/RegistryStore.h"
#include "tests/platform/RegistryWriterValues.h"

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[2]) == "set") {
        RegistryStore store(argv[1]);
        const std::string text = argv[5];
        return store.SetValue(argv[3], argv[4], kRegSz, std::vector<std::uint8_t>(text.begin(), text.end()))
                   ? 0
                   : 1;
    }
    if (argc == 3 && std::string(argv[2]) == "die-in-write") {
        std::string error;
        std::unique_ptr<RegistryGeneration> generation = RegistryGeneration::OpenShared(argv[1], 1000, error);
        if (!generation) {
            return 1;
        }
        RegistryGeneration::WriteSection section(*generation);
        ::raise(SIGKILL);
        return 1;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: registry_writer <database> <writer> <count> <start ms> [report]\n");
        return 2;
    }
    const int writer = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const bool report = argc > 5 && std::string(argv[5]) == "report";
    const std::chrono::system_clock::time_point start{std::chrono::milliseconds(std::atoll(argv[4]))};
    std::this_thread::sleep_until(start);

    RegistryStore store(argv[1]);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const auto data = RegistryWriterData(writer, i);
        if (!store.SetValue(RegistryWriterKey(i), RegistryWriterName(writer, i), kRegBinary, data)) {
            std::fprintf(stderr, "writer %d: value %d failed\n", writer, i);
            ++failures;
            continue;
        }
        if (report) {
            std::printf("%d\n", i);
            std::fflush(stdout);
        }
    }
    return failures == 0 ? 0 : 1;
}
