#pragma once
// Beeps, balloon messages and sounds for widgets. A balloon shows at the manager's tray icon: in the
// manager the tray shows it, in a widget's own process it goes to the manager as a message. Both
// the tray and the message to the manager belong to the application shell, which installs them
// through the interfaces here (the tray in the manager, the sender in a child); sounds likewise go
// to the application's sound player. Until they are installed a balloon or a sound does nothing.
// Thread: the user-interface thread.
#include "core/QZString.h"

// Where a balloon text goes: the tray icon's balloon, or the message that carries it to the manager.
class ZebBalloonTarget {
public:
    virtual ~ZebBalloonTarget() = default;
    virtual void ShowBalloon(const QZString& text) = 0;
};

// The application's sound player.
class ZebSoundPlayer {
public:
    virtual ~ZebSoundPlayer() = default;
    // Plays the file; an empty path stops what plays.
    virtual void Play(const QZString& path) = 0;
};

// Installed by the manager's tray (not owned; null removes it). Its presence marks the manager.
void ZebSetTrayBalloon(ZebBalloonTarget* tray) noexcept;
// Installed by a widget's process: sends the text to the manager (not owned; null removes it).
void ZebSetManagerBalloonSender(ZebBalloonTarget* sender) noexcept;
void ZebSetSoundPlayer(ZebSoundPlayer* player) noexcept;

// The system's warning sound.
void ZebBeep();
// The tray's balloon when this process is the manager, else the message to the manager.
void ZebShowBalloon(const QZString& text);
// Hands the path to the sound player (empty: stop); always true.
bool ZebPlaySound(const QZString& path);
