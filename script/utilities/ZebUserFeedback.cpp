/*
 * Keeps three unowned, process-wide pointers that the shell sets; a balloon goes to the tray if
 * there is one, otherwise to the sender, never to both, so whoever installs an object must remove
 * it before destroying it.
 */
#include "script/utilities/ZebUserFeedback.h"

#include <QApplication>

namespace {

ZebBalloonTarget* g_tray = nullptr;
ZebBalloonTarget* g_sender = nullptr;
ZebSoundPlayer* g_player = nullptr;

}  // namespace

void ZebSetTrayBalloon(ZebBalloonTarget* tray) noexcept { g_tray = tray; }

void ZebSetManagerBalloonSender(ZebBalloonTarget* sender) noexcept { g_sender = sender; }

void ZebSetSoundPlayer(ZebSoundPlayer* player) noexcept { g_player = player; }

void ZebBeep() { QApplication::beep(); }

void ZebShowBalloon(const QZString& text) {
    if (g_tray != nullptr) {
        g_tray->ShowBalloon(text);
    } else if (g_sender != nullptr) {
        g_sender->ShowBalloon(text);
    }
}

bool ZebPlaySound(const QZString& path) {
    if (g_player != nullptr) g_player->Play(path);
    return true;
}
