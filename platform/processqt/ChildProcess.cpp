#include "platform/processqt/ChildProcess.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QSocketNotifier>

#include "platform/process/ProcessLog.h"

namespace qz {
namespace {

// Reaps a child whose ChildProcess went away while it still ran. Owned by the application object
// (Qt object tree) and deletes itself once the child is reaped.
class OrphanReaper : public QObject {
public:
    OrphanReaper(ProcessHandle handle, QObject* parent)
        : QObject(parent),
          m_handle(std::move(handle)),
          m_notifier(m_handle.Pidfd(), QSocketNotifier::Read, this) {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
            m_handle.TryReap();
            if (!m_handle.ExitStatus()) return;  // not yet
            m_notifier.setEnabled(false);
            deleteLater();
        });
    }

private:
    ProcessHandle m_handle;
    QSocketNotifier m_notifier;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Spawn(const std::string& program,
                                                  const std::vector<std::string>& arguments, int* error) {
    std::optional<ProcessHandle> handle = ProcessHandle::Spawn(program, arguments, error);
    if (!handle) return nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(*handle)));
}

ChildProcess::ChildProcess(ProcessHandle handle) : m_handle(std::move(handle)) {
    if (QCoreApplication::instance() != nullptr) {
        m_notifier = std::make_unique<QSocketNotifier>(m_handle.Pidfd(), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { Reap(); });
    }
}

ChildProcess::~ChildProcess() {
    m_notifier.reset();
    m_handle.TryReap();
    if (!m_handle.ExitStatus()) {
        const pid_t pid = m_handle.Pid();
        if (QCoreApplication* app = QCoreApplication::instance())
            new OrphanReaper(std::move(m_handle), app);  // owned by the application object
        else
            ProcessLogWarning("process %d still runs and will be reaped only when this process ends", pid);
    }
}

void ChildProcess::Reap() {
    m_handle.TryReap();
    AnnounceEnd();
}

// Once the child is reaped (here, or by a wait of the handle): the wait loop ends and the handler
// is called from the event loop, never from inside IsRunning() or a wait.
void ChildProcess::AnnounceEnd() {
    if (m_announced || !m_handle.ExitStatus()) return;
    m_announced = true;
    if (m_notifier) m_notifier->setEnabled(false);
    if (m_waitLoop) {
        m_endedDuringWait = true;
        m_waitLoop->quit();
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_finished) m_finished(*m_handle.ExitStatus());
        },
        Qt::QueuedConnection);
}

bool ChildProcess::IsRunning() {
    Reap();
    return !m_handle.ExitStatus().has_value();
}

bool ChildProcess::Terminate() {
    const bool killed = m_handle.Kill();
    AnnounceEnd();
    return killed;
}

ChildProcess::WaitResult ChildProcess::WaitServingEvents() {
    if (!IsRunning()) return WaitResult::Ended;
    if (!m_notifier) {
        WaitForExit(std::chrono::milliseconds(-1));
        return WaitResult::Ended;
    }
    QEventLoop loop;
    m_waitLoop = &loop;
    m_endedDuringWait = false;
    int code = loop.exec();
    m_waitLoop = nullptr;
    if (m_endedDuringWait) return WaitResult::Ended;
    // The application was told to quit while we waited: that ended our loop too. Ask again, so the
    // loop that runs next (the main loop, or one not yet started) ends as well.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    return WaitResult::QuitRequested;
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const bool ended = m_handle.WaitForExit(timeout);
    AnnounceEnd();
    return ended;
}

}  // namespace qz
