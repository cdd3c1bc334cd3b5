#pragma once
// The script's sleep: the calling thread waits for the time given while the animations of the
// widget's main window go on running on it (their steps draw the window), so a widget that sleeps
// still fades and moves. Nothing else runs meanwhile: no messages, timers or other windows'
// animations. Without a main widget window (before the widget has one, or in a process that runs
// no widget) the thread simply sleeps for the time. Either way the call returns once the time has
// passed; a time of 0 or less returns at once.
// Thread: the user-interface thread.

void ZebSleep(int milliseconds);
