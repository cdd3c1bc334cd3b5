// 100 000 lines logged through the log functions into the debug window, shown on the offscreen
// platform, against the same lines appended to a file by a log sink that writes each one there (the
// peer: what logging costs when nothing is drawn). Two producers: a script logging without pause
// (one loop of 100 000 lines; then the event loop turns until the window has written what it
// queued) and a timer logging 1000 lines per tick, 100 ticks. Each iteration ends once the window
// has nothing left to write.
// Counters: longest_block_ms, the longest gap between two ticks of a 1 ms watchdog timer while the
// event loop ran (for the loop producer: after its loop, which holds the event loop by itself, as
// any script that never returns does); max_lines, the lines the log keeps at most.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ZebLog.h"
#include "core/ZebLogContext.h"
#include "core/ZebLogSink.h"
#include "core/ZebTextCodec.h"
#include "shell/debug/ZebDebugWindow.h"
#include "shell/debug/ZebProcessDebugWindow.h"

namespace {

constexpr int kLines = 100000;
constexpr int kLinesPerTick = 1000;

using Clock = std::chrono::steady_clock;

class DebugOn final : public ZebLogContext {
public:
    int GetDebugLevel() const noexcept override { return kZebDebugOn; }
    QZString GetWidgetName() const override { return QZString("Bench"); }
};

// The peer: every line appended to a file, as a plain log file would take it.
class FileSink final : public ZebLogSink {
public:
    explicit FileSink(std::FILE* file) : m_file(file) {}
    void Print(const CStringW& text) override { Write(text); }
    void PrintTimed(const CStringW& text) override { Write(text); }
    void PrintError(const CStringW& text) override { Write(text); }
    void PrintScriptError(const CStringW& message, const CStringW&, const CStringW&, int) override {
        Write(message);
    }
    void PrintScriptWarning(const CStringW& message, const CStringW&, const CStringW&) override {
        Write(message);
    }
    void PrintInfo(const CStringW& text) override { Write(text); }
    void ShowWindow() override {}

private:
    void Write(const CStringW& text) {
        const std::string line = QZString(text).ToStdString();
        std::fwrite(line.data(), 1, line.size(), m_file);
        std::fputc('\n', m_file);
    }
    std::FILE* m_file;
};

void LogLines(int from, int count) {
    for (int i = from; i < from + count; ++i) ZebLogPrint("Line %d of the flood, logged without pause", i);
}

// Runs the event loop until `done` says so, and gives the longest gap between two watchdog ticks.
template <class Done>
double RunLoopUntil(Done done) {
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    watchdog.setInterval(1);
    Clock::time_point last = Clock::now();
    double longest = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (done()) loop.quit();
    });
    watchdog.start();
    loop.exec();
    return longest;
}

bool WindowDone() {
    ZebDebugWindow* window = ZebGetDebugWindow();
    return window == nullptr || window->PendingLineCount() == 0;
}

// The producer that ticks: 1000 lines per timer tick until all are logged.
double TickingFlood(bool window) {
    int logged = 0;
    QTimer producer;
    producer.setInterval(0);
    QObject::connect(&producer, &QTimer::timeout, [&] {
        LogLines(logged, kLinesPerTick);
        logged += kLinesPerTick;
        if (logged >= kLines) producer.stop();
    });
    producer.start();
    return RunLoopUntil([&] { return logged >= kLines && (!window || WindowDone()); });
}

struct WindowSetUp {
    WindowSetUp() {
        ZebSetLogContext(&context);
        ZebInstallDebugWindow(ZebDebugWindowRole::kManager);
        ZebShowDebugWindow();
    }
    ~WindowSetUp() {
        ZebUninstallDebugWindow();
        ZebSetLogContext(nullptr);
    }
    DebugOn context;
};

struct FileSetUp {
    FileSetUp() : file(std::tmpfile()), sink(file) {
        ZebSetLogContext(&context);
        ZebSetLogSink(&sink);
    }
    ~FileSetUp() {
        ZebSetLogSink(nullptr);
        ZebSetLogContext(nullptr);
        std::fclose(file);
    }
    DebugOn context;
    std::FILE* file;
    FileSink sink;
};

void BM_DebugWindowLoop(benchmark::State& state) {
    WindowSetUp setUp;
    double longest = 0;
    for (auto _ : state) {
        LogLines(0, kLines);
        longest = std::max(longest, RunLoopUntil(&WindowDone));
    }
    state.counters["longest_block_ms"] = longest;
    state.counters["max_lines"] = ZebDebugWindow::kMaxLines;
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_DebugWindowLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileLoop(benchmark::State& state) {
    FileSetUp setUp;
    for (auto _ : state) {
        LogLines(0, kLines);
        std::fflush(setUp.file);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_FileLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DebugWindowTicking(benchmark::State& state) {
    WindowSetUp setUp;
    double longest = 0;
    for (auto _ : state) longest = std::max(longest, TickingFlood(true));
    state.counters["longest_block_ms"] = longest;
    state.counters["max_lines"] = ZebDebugWindow::kMaxLines;
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_DebugWindowTicking)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileTicking(benchmark::State& state) {
    FileSetUp setUp;
    double longest = 0;
    for (auto _ : state) {
        longest = std::max(longest, TickingFlood(false));
        std::fflush(setUp.file);
    }
    state.counters["longest_block_ms"] = longest;
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_FileTicking)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
