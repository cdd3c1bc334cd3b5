/*
 * Turns logind's PrepareForSleep signal into a resume callback. The constructor subscribes on the
 * given bus and records whether that worked, the slot passes on a resume, and the destructor
 * undoes a subscription that was made. EnsureProcessWatcher keeps one instance for the process and
 * has it notify the widget windows.
 */
#include "render/ZebSleepWatcher.h"

#include <QCoreApplication>
#include <memory>

#include "core/ZebLog.h"
#include "render/QZWidgetWindow.h"

namespace {

const char* const kLogindService = "org.freedesktop.login1";
const char* const kLogindPath = "/org/freedesktop/login1";
const char* const kLogindManager = "org.freedesktop.login1.Manager";
const char* const kPrepareForSleep = "PrepareForSleep";

}  // namespace

ZebSleepWatcher::ZebSleepWatcher(const QDBusConnection& bus, Callback onResume)
    : m_bus(bus), m_onResume(std::move(onResume)) {
    // Leaves m_watching false, so the destructor has nothing to disconnect.
    if (!m_bus.isConnected()) return;
    m_watching = m_bus.connect(QString::fromLatin1(kLogindService), QString::fromLatin1(kLogindPath),
                               QString::fromLatin1(kLogindManager), QString::fromLatin1(kPrepareForSleep),
                               this, SLOT(OnPrepareForSleep(bool)));
}

ZebSleepWatcher::~ZebSleepWatcher() {
    if (m_watching)
        m_bus.disconnect(QString::fromLatin1(kLogindService), QString::fromLatin1(kLogindPath),
                         QString::fromLatin1(kLogindManager), QString::fromLatin1(kPrepareForSleep), this,
                         SLOT(OnPrepareForSleep(bool)));
}

void ZebSleepWatcher::OnPrepareForSleep(bool sleeping) {
    // True announces the coming sleep and is dropped.
    if (!sleeping && m_onResume) m_onResume();
}

void ZebSleepWatcher::EnsureProcessWatcher() {
    static bool made = false;
    // Without an application object the flag stays unset, so a later call can still make the
    // watcher.
    if (made || QCoreApplication::instance() == nullptr) return;
    made = true;
    // Lives as long as the application, which deletes it with its children.
    auto* watcher =
        new ZebSleepWatcher(QDBusConnection::systemBus(), [] { QZWidgetWindow::NotifyResumeFromSleep(); });
    watcher->setParent(QCoreApplication::instance());
    if (!watcher->IsWatching()) ZebLog("No system bus: resumes from sleep go unnoticed");
}
