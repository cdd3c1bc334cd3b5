#pragma once
// QZMainWindow: a child's endpoint, the one the manager addresses it by. It stands in for the
// child's hidden frame window: it is the child's connection to the manager's tray endpoint, made
// known to the manager by "kWidgetRunningMessage" once the widget opened, and it handles what the
// manager sends there - quit, tell texts for the widget's "onTellWidget", show the widget, show its
// preferences, enter or leave the Lumivane mode. It also turns a resume from sleep (logind) into the
// widget's "onWakeFromSleep" some time later (CApplication::Timings); a second resume within that time starts
// the wait anew. Tell texts are delivered one run per text, in arrival order; a text that arrives while a run
// is in a nested loop (a box the script opened) waits for the run before it, and none is delivered twice.
// Web-request completions need no message here: workers hand them to the user-interface thread's
// queue, which every process serves; those that finished before the endpoint existed are handed
// back when it is made.
// Ownership: the application object owns it; it lives until the process ends. Thread: the
// user-interface thread.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <memory>

#include "core/QZString.h"
#include "platform/ipc/IpcMessage.h"

class ZebSleepWatcher;
struct ZebPreferenceContext;

namespace qz {
class IpcConnection;
}

class QZMainWindow final : public QObject {
public:
    // Handles the manager's messages on the connection; with watchSleep, resumes from sleep too.
    QZMainWindow(ZebPreferenceContext* context, qz::IpcConnection* connection, bool watchSleep);
    ~QZMainWindow() override;
    QZMainWindow(const QZMainWindow&) = delete;
    QZMainWindow& operator=(const QZMainWindow&) = delete;

    // A message of the manager; its result goes back to a sender.
    std::int64_t OnMessage(const qz::IpcMessage& message);
    // Queues a tell text and asks for its delivery through the event loop.
    void QueueTell(const QZString& text);
    // Delivers every queued text, each in a run of the widget's "onTellWidget".
    void OnTellWidget();
    std::int64_t OnShowWidget();
    std::int64_t OnLumivane(bool on);
    // The computer woke up: the widget's "onWakeFromSleep" runs a while later.
    void OnResumeFromSleep();
    bool IsWakeTimerActive() const { return m_wakeTimer.isActive(); }
    std::size_t QueuedTells() const { return m_tellQueue.size(); }

private:
    void OnWakeTimer();

    ZebPreferenceContext* m_context;
    std::deque<QZString> m_tellQueue;
    bool m_delivering = false;
    QTimer m_wakeTimer;
    std::unique_ptr<ZebSleepWatcher> m_sleepWatcher;
};
