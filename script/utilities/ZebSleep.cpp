/*
 * Chooses between letting the main window animate during the wait and blocking the thread with a
 * plain sleep.
 */
#include "script/utilities/ZebSleep.h"

#include "platform/ZebClock.h"
#include "render/QZWidgetWindow.h"

void ZebSleep(int milliseconds) {
    if (milliseconds <= 0) return;
    if (QZWidgetWindow* window = QZWidgetWindow::GetMainWidgetWindow()) {
        window->SleepRunningAnimations(milliseconds);
    } else {
        ZebSleepMs(milliseconds);
    }
}
