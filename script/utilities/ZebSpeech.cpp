/*
 * Creates a Voice for each call, synthesizes the text with it and lets its destructor shut the
 * library down. Playback goes straight to the sound output; for a wave file the library calls back
 * with blocks of samples, which gather in a vector and are written once the text is finished. The
 * callback has to be set after the library has started and before the synthesis.
 */
#include "script/utilities/ZebSpeech.h"

#include <espeak-ng/speak_lib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/ZebLog.h"
#include "core/ZebPathForms.h"

namespace {

constexpr const char* kVoice = "en";

// One loaded speech library with its voice; released when it goes.
class Voice {
public:
    explicit Voice(espeak_AUDIO_OUTPUT output) {
        // Without the DONT_EXIT flag the library would end the whole process when its data is
        // missing. A failed start returns a negative value in place of the sample rate.
        m_sampleRate = espeak_Initialize(output, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        m_ready = m_sampleRate > 0 && espeak_SetVoiceByName(kVoice) == EE_OK;
    }
    ~Voice() {
        if (m_sampleRate > 0) espeak_Terminate();
    }
    // The library's state is process-wide, so a copy would shut it down twice.
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    bool IsReady() const { return m_ready; }
    int GetSampleRate() const { return m_sampleRate; }

    // Speaks the text to the output chosen at construction; the samples go to the callback.
    bool Say(const QZString& text, void* userData) {
        const std::size_t size = static_cast<std::size_t>(text.GetByteLength()) + 1;
        return espeak_Synth(text.c_str(), size, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, userData) ==
                   EE_OK &&
               espeak_Synchronize() == EE_OK;
    }

private:
    int m_sampleRate = -1;
    bool m_ready = false;
};

void LogNoVoice(const QZString& text) {
    ZebLogError("Could not load speech engine to speak '%s'", text.c_str());
}

// Gets one block per call and appends it; the vector arrives as the user data given to Say. A null
// block marks the end of the speech, and returning 0 tells the library to go on.
int CollectSamples(short* samples, int count, espeak_EVENT* events) {
    if (samples != nullptr && count > 0 && events != nullptr && events->user_data != nullptr) {
        auto* out = static_cast<std::vector<std::int16_t>*>(events->user_data);
        out->insert(out->end(), samples, samples + count);
    }
    return 0;
}

void PutLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool WriteWave(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string header = "RIFF";
    // The size field counts what follows it: 36 header bytes plus the data. 1000 samples give 2000
    // data bytes and 2036 here, stored as F4 07 00 00.
    PutLittle(header, 36 + dataBytes, 4);
    header += "WAVEfmt ";
    PutLittle(header, 16, 4);
    PutLittle(header, 1, 2);  // PCM
    PutLittle(header, 1, 2);  // mono
    PutLittle(header, static_cast<std::uint32_t>(sampleRate), 4);
    PutLittle(header, static_cast<std::uint32_t>(sampleRate) * 2, 4);
    PutLittle(header, 2, 2);
    PutLittle(header, 16, 2);
    header += "data";
    PutLittle(header, dataBytes, 4);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wbe"), &std::fclose);
    if (!file) return false;
    std::string body;
    body.reserve(dataBytes);
    for (std::int16_t sample : samples) PutLittle(body, static_cast<std::uint16_t>(sample), 2);
    const bool written = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size() &&
                         std::fwrite(body.data(), 1, body.size(), file.get()) == body.size();
    // Closing flushes buffered data and can fail on a full disk, so its result counts; release
    // keeps the pointer from closing the file again.
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace

void ZebSpeak(const QZString& text) {
    Voice voice(AUDIO_OUTPUT_SYNCH_PLAYBACK);
    if (!voice.IsReady() || !voice.Say(text, nullptr)) LogNoVoice(text);
}

bool ZebSpeakToWaveFile(const QZString& text, const QZString& path) {
    std::string native;
    if (!ZebPathToNative(path, native)) return false;
    std::vector<std::int16_t> samples;
    Voice voice(AUDIO_OUTPUT_SYNCHRONOUS);
    if (voice.IsReady()) espeak_SetSynthCallback(&CollectSamples);
    if (!voice.IsReady() || !voice.Say(text, &samples)) {
        LogNoVoice(text);
        return false;
    }
    return WriteWave(native, samples, voice.GetSampleRate());
}
