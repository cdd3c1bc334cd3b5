#pragma once
// What the service tests share: a log that keeps every line with its kind, and a loop that serves
// the user-interface-thread queue (through Qt's event loop) until a condition holds.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/ZebLogContext.h"
#include "core/ZebLogSink.h"

namespace service_test {

struct LogLine {
    std::string kind;  // "print", "error", "info"
    std::string text;
};

// Installed for its lifetime; every line passes (verbose level). User-interface thread.
class LogCapture final : public ZebLogSink, public ZebLogContext {
public:
    LogCapture();
    ~LogCapture() override;
    int GetDebugLevel() const noexcept override { return 4; }
    QZString GetWidgetName() const override { return QZString("w"); }

    void Print(const CStringW& text) override { Add("print", text); }
    void PrintTimed(const CStringW& text) override { Add("print", text); }
    void PrintError(const CStringW& text) override { Add("error", text); }
    void PrintScriptError(const CStringW& message, const CStringW&, const CStringW&, int) override {
        Add("error", message);
    }
    void PrintScriptWarning(const CStringW& message, const CStringW&, const CStringW&) override {
        Add("print", message);
    }
    void PrintInfo(const CStringW& text) override { Add("info", text); }
    void ShowWindow() override {}

    // The texts of the lines of one kind, in order.
    std::vector<std::string> Of(const std::string& kind) const;
    // Whether a line of that kind contains the text.
    bool Has(const std::string& kind, const std::string& part) const;

    std::vector<LogLine> lines;

private:
    void Add(const char* kind, const CStringW& text);
};

// Serves the user-interface-thread queue and Qt's events until the condition holds or the time
// passes (a guard against hangs, not a measurement); returns the condition's last value.
bool ServeUntil(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
// Serves the queue for about that long.
void ServeFor(std::chrono::milliseconds time);

}  // namespace service_test
