#pragma once
// Stands in for the platform's speech voice: eSpeak NG, loaded for each text, speaking it to the
// sound output and returning only when it has been spoken (no event loop runs meanwhile), then
// released. Without a voice (no eSpeak NG data, no voice for English, no sound output) the error
// line "Could not load speech engine to speak '<text>'" is logged and nothing is said.
// Thread: the user-interface thread (the speech library keeps process-wide state).
#include "core/QZString.h"

// Speaks the text and returns when done.
void ZebSpeak(const QZString& text);

// Speaks the text into a WAV file (16-bit mono PCM) in place of the sound output, so that what
// would be said can be checked without one; false, with the same error line, when there is no
// voice (logged as above) or the file cannot be written.
bool ZebSpeakToWaveFile(const QZString& text, const QZString& path);
