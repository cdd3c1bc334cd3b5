/*
 * Chooses who runs a command: the installed console or, while the pointer is null, a built-in
 * evaluator kept as a static object, so the getter has a reference to return.
 */
#include "shell/debug/ZebDebugConsole.h"

#include <optional>

#include "core/ZebLog.h"
#include "script/ZebJSHost.h"

namespace {

constexpr const char* kConsoleLabel = "Console";

class ScriptEvaluation final : public ZebDebugConsole {
public:
    bool ExecuteCommand(const QZString& command) override {
        if (ZebJSGetContext() == nullptr) return false;
        std::optional<QZString> result;
        // A failed script is reported by the host; the command still ran.
        (void)ZebJSEvaluateScript(command, kConsoleLabel, QZString(), 1, true, result);
        // The value is passed as an argument, not as the format, so a percent sign in it prints as
        // it is.
        if (result) ZebLogPrint("%s", result->c_str());
        return true;
    }
};

ScriptEvaluation g_evaluation;
ZebDebugConsole* g_console = nullptr;

}  // namespace

void ZebSetDebugConsole(ZebDebugConsole* console) noexcept { g_console = console; }

ZebDebugConsole& ZebGetDebugConsole() noexcept { return g_console != nullptr ? *g_console : g_evaluation; }
