// The one path of the platform's log lines, end to end: the settings store's diagnostics and the
// messages of the engine's Qt logging categories reach the log functions' sink.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/QZString.h"
#include "core/ZebLogContext.h"
#include "core/ZebLogSink.h"
#include "platform/ZebCategoryLog.h"
#include "platform/processqt/ZebQtCategoryLog.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/TestEnvironment.h"

// The messages layer's category, as Qt code of the engine names it.
Q_LOGGING_CATEGORY(lcTestIpc, "quillomatics.ipc")
Q_LOGGING_CATEGORY(lcTestOther, "elsewhere.test")

namespace {

std::string Utf8(const CStringW& text) {
    return QZString(text.data(), static_cast<int>(text.size())).ToStdString();
}

// The debug window as the log functions see it, at the debug level "on".
class DebugWindow final : public ZebLogSink, public ZebLogContext {
public:
    DebugWindow() : m_previousContext(&ZebGetLogContext()) {
        ZebSetLogContext(this);
        ZebSetLogSink(this);
    }
    ~DebugWindow() override {
        ZebSetLogSink(nullptr);
        ZebSetLogContext(m_previousContext);
    }
    int GetDebugLevel() const noexcept override { return 2; }
    QZString GetWidgetName() const override { return QZString(); }
    void Print(const CStringW& text) override { lines.push_back(Utf8(text)); }
    void PrintTimed(const CStringW& text) override { lines.push_back(Utf8(text)); }
    void PrintError(const CStringW& text) override { errors.push_back(Utf8(text)); }
    void PrintScriptError(const CStringW&, const CStringW&, const CStringW&, int) override {}
    void PrintScriptWarning(const CStringW&, const CStringW&, const CStringW&) override {}
    void PrintInfo(const CStringW& text) override { lines.push_back(Utf8(text)); }
    void ShowWindow() override {}

    bool Shows(const std::string& start) const {
        for (const std::string& line : lines) {
            if (line.rfind(start, 0) == 0) return true;
        }
        return false;
    }

    std::vector<std::string> lines;
    std::vector<std::string> errors;

private:
    const ZebLogContext* m_previousContext;
};

TEST(EngineLogPath, StoreDiagnosticsAndTheEnginesQtCategoriesReachTheDebugWindow) {
    ZebForwardQtCategoryLog();
    const std::string folder = qztest::MakeTempDir("logpath");
    // A file where the store's folder should be: the store says it keeps its values in memory.
    std::ofstream(folder + "/blocker") << "x";
    {
        DebugWindow window;
        RegistryStore store(folder + "/blocker/Tessivar/registry.sqlite3");
        EXPECT_TRUE(store.SetValue("k", "v", kRegSz, {}));
        qCWarning(lcTestIpc, "peer %d refused", 42);
        qCWarning(lcTestOther, "not one of the engine's");
        std::thread([] { qCWarning(lcTestIpc, "from a worker"); }).join();

        EXPECT_TRUE(window.Shows("quillomatics.registry: cannot use ")) << window.lines.size() << " lines";
        EXPECT_TRUE(window.Shows("quillomatics.ipc: peer 42 refused"));
        EXPECT_FALSE(window.Shows("elsewhere.test")) << "another category goes to Qt's own handler";
        EXPECT_FALSE(window.Shows("quillomatics.ipc: from a worker")) << "the log belongs to the UI thread";
        qCCritical(lcTestIpc, "broken");
        EXPECT_EQ(window.errors, std::vector<std::string>{"quillomatics.ipc: broken"});
    }
    // Without the window the route is gone again: the platform's default sink is back, and Qt's
    // messages still take the platform's path.
    static std::vector<std::string> seen;
    const ZebCategoryLogSink previous =
        ZebSetCategoryLogSink([](const char* category, ZebCategoryLogLevel, const char* text) {
            seen.push_back(std::string(category) + ": " + text);
        });
    qCWarning(lcTestIpc, "after the window");
    ZebSetCategoryLogSink(previous);
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"quillomatics.ipc: after the window"});
}

}  // namespace
