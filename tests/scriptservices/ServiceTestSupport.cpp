/*
 * Collects log output for tests and keeps the user-interface thread working while they wait. A
 * LogCapture installs itself as both log sink and context, and its print overrides feed one list
 * that the queries search. The timed wait is built on the conditional one.
 */
#include "ServiceTestSupport.h"

#include <QCoreApplication>

#include "script/services/ZebUIThread.h"

namespace service_test {

LogCapture::LogCapture() {
    ZebSetLogSink(this);
    ZebSetLogContext(this);
}

LogCapture::~LogCapture() {
    // Sets null instead of restoring an earlier sink, so captures must not overlap.
    ZebSetLogSink(nullptr);
    ZebSetLogContext(nullptr);
}

void LogCapture::Add(const char* kind, const CStringW& text) {
    lines.push_back({kind, QZString(text).ToStdString()});
}

std::vector<std::string> LogCapture::Of(const std::string& kind) const {
    std::vector<std::string> out;
    for (const LogLine& line : lines)
        if (line.kind == kind) out.push_back(line.text);
    return out;
}

bool LogCapture::Has(const std::string& kind, const std::string& part) const {
    for (const LogLine& line : lines)
        if (line.kind == kind && line.text.find(part) != std::string::npos) return true;
    return false;
}

bool ServeUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Runs before the first check, so events are processed even when the condition already
        // holds.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        ZebWaitForUIThreadTask(std::chrono::milliseconds(5));
    }
}

void ServeFor(std::chrono::milliseconds time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    // The extra second lets the condition, not the limit, end the loop: for 200 ms the limit is
    // 1200 ms.
    ServeUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, time + std::chrono::seconds(1));
}

}  // namespace service_test
