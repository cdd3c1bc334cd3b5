#pragma once
// Stands in for the hidden media window that plays a widget's sound files: one player per process,
// whose media objects are made on first use, on Qt Multimedia (GStreamer underneath, so what plays is what
// the installed plug-ins decode). Playing a path replaces what played before; an empty path stops it. A file
// that cannot be played is logged, never shown. Thread: the user-interface thread.
#include <memory>

#include "core/QZString.h"
#include "script/utilities/ZebUserFeedback.h"

class QAudioOutput;
class QMediaPlayer;

class ZebMediaSoundPlayer final : public ZebSoundPlayer {
public:
    ZebMediaSoundPlayer();
    ~ZebMediaSoundPlayer() override;
    ZebMediaSoundPlayer(const ZebMediaSoundPlayer&) = delete;
    ZebMediaSoundPlayer& operator=(const ZebMediaSoundPlayer&) = delete;

    void Play(const QZString& path) override;

private:
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};
