/*
 * Plays one sound at a time through a Qt player that the first non-empty path creates; later calls
 * stop it, then either return or load the next file.
 */
#include "shell/ZebMediaSoundPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include "core/ZebLog.h"
#include "render/ZebQtString.h"

ZebMediaSoundPlayer::ZebMediaSoundPlayer() = default;

ZebMediaSoundPlayer::~ZebMediaSoundPlayer() {
    if (m_player) m_player->stop();
}

void ZebMediaSoundPlayer::Play(const QZString& path) {
    if (!m_player) {
        if (path.IsEmpty()) return;  // nothing plays yet
        m_output = std::make_unique<QAudioOutput>();
        m_player = std::make_unique<QMediaPlayer>();
        // The player gets only a pointer to the output, so m_output is declared first and is
        // destroyed last.
        m_player->setAudioOutput(m_output.get());
        QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred,
                         [](QMediaPlayer::Error, const QString& text) {
                             ZebLogError("The sound could not be played: %s", ZebFromQString(text).c_str());
                         });
    }
    m_player->stop();
    if (path.IsEmpty()) return;
    m_player->setSource(QUrl::fromLocalFile(ZebToQString(path)));
    m_player->play();
}
