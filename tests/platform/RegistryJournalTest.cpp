#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/RegistryStore.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::uintmax_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// Writes `count` values of 16 KiB over one another, each in a commit of its own. Every byte
// changes from one write to the next, so each write adds all of the value's pages to the log.
void WriteMany(RegistryStore& store, int count, int seed) {
    std::vector<std::uint8_t> data(16 << 10);
    for (int i = 0; i < count; ++i) {
        std::fill(data.begin(), data.end(), static_cast<std::uint8_t>(seed + i));
        ASSERT_TRUE(store.SetValue("Widgets\\Big", "v" + std::to_string(i % 4), kRegBinary, data));
    }
}

TEST(RegistryJournal, TheLogReturnsToItsNormalSizeOnceAReaderLetsGoOfItsSnapshot) {
    constexpr std::uintmax_t kNormalSize = 4 << 20;  // the store's limit on its log
    const std::string path = qztest::MakeTempDir("journal") + "/registry.sqlite3";
    RegistryStore store(path);
    WriteMany(store, 4, 0);

    // Another process holds one snapshot while this one writes on: no checkpoint can start the log
    // over, so it grows.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM vals;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    WriteMany(store, 600, 1);
    const std::uintmax_t grown = FileSize(path + "-wal");
    ASSERT_GT(grown, 2 * kNormalSize) << "the log did not grow while the snapshot was held";
    // It still holds every value for the reader, and each new one for everybody else.
    EXPECT_EQ(RegistryStore(path).QueryValue("Widgets\\Big", "v3")->data[0],
              static_cast<std::uint8_t>(1 + 599));

    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
    WriteMany(store, 3, 2);
    EXPECT_LE(FileSize(path + "-wal"), kNormalSize) << "grown to " << grown;
    EXPECT_EQ(RegistryStore(path).QueryValue("Widgets\\Big", "v2")->data[0],
              static_cast<std::uint8_t>(2 + 2));
}

}  // namespace
