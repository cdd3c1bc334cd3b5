#pragma once
// Stands in for the platform's power broadcast of a resume from sleep: it watches logind's
// PrepareForSleep signal (org.freedesktop.login1.Manager on the system bus) and calls back when it
// says false, that is when the computer woke up. Only signals from the bus name's owner, logind
// itself, are taken. What it promises: one call per resume, on the user-interface thread; nothing
// when there is no system bus (the process's watcher logs that once) or no logind.
// Thread: the user-interface thread.
#include <QDBusConnection>
#include <QObject>
#include <functional>

class ZebSleepWatcher final : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void()>;

    // Watches logind on the bus; the callback runs on every resume.
    ZebSleepWatcher(const QDBusConnection& bus, Callback onResume);
    ~ZebSleepWatcher() override;
    ZebSleepWatcher(const ZebSleepWatcher&) = delete;
    ZebSleepWatcher& operator=(const ZebSleepWatcher&) = delete;

    // Whether the bus answered and the signal is watched.
    bool IsWatching() const { return m_watching; }

    // The process's watcher on the system bus, made on first use (from the first widget window); it
    // tells every widget window of a resume.
    static void EnsureProcessWatcher();

private slots:
    void OnPrepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    Callback m_onResume;
    bool m_watching = false;
};
