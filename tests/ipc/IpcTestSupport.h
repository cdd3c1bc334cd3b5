#pragma once
// Helpers shared by the message-layer tests.
#include <sys/stat.h>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "platform/ipc/IpcMessage.h"

namespace qztest {

// Runs the event loop until `condition` holds or the time-out passes; the condition's last value.
inline bool SpinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    if (condition()) return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (condition() || std::chrono::steady_clock::now() >= deadline) loop.quit();
    });
    tick.start();
    loop.exec();
    return condition();
}

// Runs the event loop for a while, for the negative checks (nothing more arrives).
inline void SpinFor(std::chrono::milliseconds duration) {
    SpinUntil([] { return false; }, duration);
}

inline qz::IpcMessage Msg(qz::IpcKind kind, std::int64_t w = 0, std::int64_t l = 0) {
    qz::IpcMessage m;
    m.kind = kind;
    m.wParam = w;
    m.lParam = l;
    return m;
}

inline qz::IpcMessage Text(qz::IpcKind kind, std::string text, std::int64_t w = 0) {
    qz::IpcMessage m = Msg(kind, w);
    m.copyData = std::move(text);
    return m;
}

inline bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace qztest
