#pragma once
// Stands in for SetTimer and KillTimer on a window: a periodic QTimer (precise) that calls its tick
// function on the thread that owns it (the user-interface thread) from the Qt event loop. Promises:
// periods are clamped to at least kZebMinTimerPeriodMs, Start on a running timer restarts it with
// the new period, and no tick arrives after Stop or destruction.
#include <QTimer>
#include <functional>

#include "render/ZebWindowTimer.h"

class ZebQtWindowTimer final : public ZebWindowTimer {
public:
    explicit ZebQtWindowTimer(std::function<void()> onTick);
    ~ZebQtWindowTimer() override;
    ZebQtWindowTimer(const ZebQtWindowTimer&) = delete;
    ZebQtWindowTimer& operator=(const ZebQtWindowTimer&) = delete;

    void Start(int periodMs) override;
    void Stop() override;
    bool IsActive() const override;
    int GetPeriod() const override;

private:
    QTimer m_timer;
    std::function<void()> m_onTick;
};
