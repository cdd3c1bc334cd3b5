#pragma once
// The manager's record of one child process: the widget it runs (one reference held), the process
// itself through its pidfd, and the timer that ends it when it does not quit after a close request.
// Private to CApplication.
#include <QTimer>
#include <memory>

#include "core/QZRef.h"
#include "core/ZebWidget.h"
#include "platform/processqt/ChildProcess.h"
#include "shell/CApplication.h"

struct CApplication::ChildRecord {
    QZRef<ZebWidget> widget;
    std::unique_ptr<qz::ChildProcess> process;
    std::unique_ptr<QTimer> terminationTimer;
    pid_t pid = -1;
    // The process has ended and was reaped.
    bool ended = false;
};
