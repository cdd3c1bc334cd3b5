/*
 * Speaks text into a wave file, then reads the header and the samples back from the raw bytes; a
 * second test takes the voice data away and checks the log lines and that no file appears. The
 * first test is skipped where the speech call fails.
 */
#include "script/utilities/ZebSpeech.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/core/ElementTestSupport.h"
#include "tests/script/utilities/UtilityTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Reads n bytes, at most 4, stored lowest byte first, by shifting in the highest one first: 44 AC
// 00 00 gives 0xAC44, which is 44100. The caller keeps the range inside bytes.
std::uint32_t Little(const std::string& bytes, std::size_t at, int n) {
    std::uint32_t value = 0;
    for (int i = n - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

TEST(ZebSpeech, SpeaksIntoAWaveFile) {
    elements_test::LogCapture log;
    const fs::path wave = fs::path(qztest::MakeTempDir("speech")) / "hello.wav";
    if (!ZebSpeakToWaveFile(QZString("Hello from the widget engine"), utiltest::Q(wave))) {
        GTEST_SKIP() << "eSpeak NG has no English voice here (install espeak-ng-data)";
    }
    const std::string bytes = utiltest::ReadFile(wave);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Little(bytes, 20, 2), 1u);  // PCM
    EXPECT_EQ(Little(bytes, 22, 2), 1u);  // mono
    EXPECT_GT(Little(bytes, 24, 4), 8000u);
    EXPECT_EQ(Little(bytes, 34, 2), 16u);
    // The data size field must agree with the file: everything after the 44 header bytes is
    // samples.
    EXPECT_EQ(Little(bytes, 40, 4), bytes.size() - 44);
    // About two seconds of speech, not silence.
    const std::uint32_t samples = Little(bytes, 40, 4) / 2;
    EXPECT_GT(samples, Little(bytes, 24, 4) / 2);
    int loud = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        // The cast restores the sign: 0xF830, read as 63536, becomes -2000.
        const auto sample = static_cast<std::int16_t>(Little(bytes, i, 2));
        loud += sample > 2000 || sample < -2000;
    }
    EXPECT_GT(loud, 1000);
    EXPECT_TRUE(log.errors.empty());
}

TEST(ZebSpeech, WithoutAVoiceTheErrorLineIsLogged) {
    elements_test::LogCapture log;
    ::setenv("ESPEAK_DATA_PATH", qztest::MakeTempDir("nodata").c_str(), 1);
    const fs::path wave = fs::path(qztest::MakeTempDir("speech")) / "none.wav";
    // The "%s" must come out unchanged in the log, so the text must not serve as a format string.
    EXPECT_FALSE(ZebSpeakToWaveFile(QZString("caf\xC3\xA9 %s"), utiltest::Q(wave)));
    ZebSpeak(QZString("again"));
    ::unsetenv("ESPEAK_DATA_PATH");
    EXPECT_FALSE(fs::exists(wave));
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Could not load speech engine to speak 'caf\xC3\xA9 %s'",
                                                    "Could not load speech engine to speak 'again'"}));
}

}  // namespace
