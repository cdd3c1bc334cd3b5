#pragma once
// The waits a thread makes on its endpoints outside its event loop: while a send waits for its
// reply, while queued posts are written out, and while the caller waits on one more descriptor.
// During such a wait every channel and listener of the thread keeps being read (up to the cap on
// what a channel holds undelivered), written and accepted, and incoming sends are served at once (as a
// thread blocked in SendMessage still answers messages sent to it, which is why two processes sending to each
// other cannot deadlock). Incoming posts stay queued for the event loop, and no timer, posted event or input
// runs. Thread: each channel and listener belongs to the pump of the thread that made it.
#include <chrono>
#include <functional>

namespace qz {

class IpcChannel;
class IpcListener;

class IpcPump {
public:
    using Clock = std::chrono::steady_clock;
    enum class Serve {
        Sends,    // incoming sends run their handlers now
        Nothing,  // frames are read and kept for the event loop (a wait inside teardown)
    };

    // Runs until done() holds (true), or the deadline passes (false). `extraFd`, when not -1, also wakes
    // the wait when it turns readable; done() decides what that means.
    static bool Run(const std::function<bool()>& done, Clock::time_point deadline, int extraFd, Serve serve);

    // Waits until `fd` turns readable (true) or the time-out passes (false), serving incoming sends
    // meanwhile: a wait for a child's pidfd that still answers the processes that send to this one.
    static bool WaitForReadable(int fd, std::chrono::milliseconds timeout);

    // The moment `timeout` from now; one too long for the clock to hold means no time limit
    // (time_point::max()), and a negative one means now.
    static Clock::time_point DeadlineAfter(std::chrono::milliseconds timeout);

private:
    friend class IpcChannel;
    friend class IpcListener;
    static void Add(IpcChannel* channel);
    static void Remove(IpcChannel* channel);
    static void Add(IpcListener* listener);
    static void Remove(IpcListener* listener);
};

}  // namespace qz
