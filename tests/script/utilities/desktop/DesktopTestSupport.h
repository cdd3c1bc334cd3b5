#pragma once
// What the desktop tests share: why they skip, the fake xdg-open's record (each call: its arguments
// one per line, then an empty line), a fake desktop service started for a test, and waiting on the
// event loop.
#include <functional>
#include <string>
#include <vector>

#include "tests/render/xvfb/XvfbServer.h"

namespace desktoptest {

const std::string& SkipReason();
const std::string& OpenLog();

// The calls xdg-open recorded so far, each as its argument list.
std::vector<std::vector<std::string>> OpenCalls();

// Runs the event loop until the condition holds or the time is up; whether it held.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// A fake service ("filemanager", "failing-filemanager", "engine") on the session bus, stopped
// when it goes; its calls are the lines of Record().
class FakeService {
public:
    explicit FakeService(const std::string& kind);
    bool IsServing() const { return m_serving; }
    std::vector<std::string> Calls() const;

private:
    std::string m_record;
    xvfbtest::ChildProcess m_process;
    bool m_serving = false;
};

}  // namespace desktoptest
