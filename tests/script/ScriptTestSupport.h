#pragma once
// What the script tests share: a log sink that keeps every line with its kind (and, for script
// errors, file and line), a redraw pass that counts its runs, real view and window elements that
// record their deletion in one ledger, and the fixture that makes the process's script context for each
// test and destroys it afterwards. Natives for tests are defined on the global object by the
// fixture: makeImage(), makeText(), makeTextArea(), makeWindow(), makeMenuItem() return bound
// objects of the engine's classes around fresh recorded elements (runtime-owned, but for menu items, which
// their objects own), fail() ends a script without an exception, and throwNative() lets a C++ exception reach
// the native boundary, runNested(text) runs the text as a run of its own, gcNow() collects in the middle of a
// run and deletedCount() tells how many test elements were deleted so far.
#include <gtest/gtest.h>
#include <jsapi.h>

#include <set>
#include <string>
#include <vector>

#include "core/QZString.h"
#include "core/ZebLogContext.h"
#include "core/ZebLogSink.h"
#include "core/ZebObjImage.h"
#include "core/ZebObjText.h"
#include "core/ZebObjTextArea.h"
#include "core/ZebObjWindow.h"
#include "script/ZebJSContext.h"
#include "script/ZebRedrawPass.h"

namespace script_test {

struct LogLine {
    std::string kind;  // "print", "error", "script error", "script warning", "info"
    std::string text;
    std::string file;  // script errors only
    int line = 0;
};

class LogCapture final : public ZebLogSink, public ZebLogContext {
public:
    LogCapture();
    ~LogCapture() override;
    int GetDebugLevel() const noexcept override { return level; }
    QZString GetWidgetName() const override { return QZString("w"); }

    void Print(const CStringW& text) override { Add("print", text); }
    void PrintTimed(const CStringW& text) override { Add("print", text); }
    void PrintError(const CStringW& text) override { Add("error", text); }
    void PrintScriptError(const CStringW& message, const CStringW&, const CStringW& fileName,
                          int line) override;
    void PrintScriptWarning(const CStringW& message, const CStringW&, const CStringW& fileName) override;
    void PrintInfo(const CStringW& text) override { Add("info", text); }
    void ShowWindow() override {}

    // The lines of one kind, in order.
    std::vector<std::string> Of(const std::string& kind) const;

    int level = 4;  // verbose: every line passes
    std::vector<LogLine> lines;

private:
    void Add(const char* kind, const CStringW& text);
    const ZebLogContext* m_previousContext;
};

class CountingRedrawPass final : public ZebRedrawPass {
public:
    CountingRedrawPass() { ZebSetRedrawPass(this); }
    ~CountingRedrawPass() override { ZebSetRedrawPass(nullptr); }
    void Run() override { ++runs; }
    int runs = 0;
};

// Names of the test elements deleted so far in this test, in order of deletion.
std::vector<std::string>& Deleted();
bool WasDeleted(const std::string& name);

// The set of window elements alive now.
std::set<const ZebWindowElement*>& LiveWindows();

// A real view element of the kind that records its deletion by name in the ledger and checks that it
// never refers to a window element that is gone.
template <class Element>
class RecordedView final : public Element {
public:
    ~RecordedView() override {
        if (this->GetParentWindow() != nullptr) {
            EXPECT_TRUE(LiveWindows().count(this->GetParentWindow()))
                << this->GetName().c_str() << " outlived its window";
        }
        Deleted().push_back(this->GetName().ToStdString());
    }
    void SetParentWindow(ZebWindowElement* window) override {
        if (this->GetParentWindow() != nullptr) {
            EXPECT_TRUE(LiveWindows().count(this->GetParentWindow())) << "view left a deleted window";
        }
        Element::SetParentWindow(window);
    }
};

using TestImage = RecordedView<ZebObjImage>;
using TestText = RecordedView<ZebObjText>;
using TestTextArea = RecordedView<ZebObjTextArea>;

// A real window element that records its deletion and is counted among the live windows.
class TestWindow final : public ZebObjWindow {
public:
    TestWindow() { LiveWindows().insert(this); }
    ~TestWindow() override {
        LiveWindows().erase(this);
        Deleted().push_back(GetName().ToStdString());
    }
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ZebJSContext& Host() const { return *m_host; }
    JSContext* Cx() const { return m_host->GetContext(); }
    // Runs the text as the console would (label "test", no file, line 1).
    bool Run(const char* script, const char* label = "test", const char* file = "", int line = 1);
    // The string form of the expression's value, evaluated outside any run (no collection after
    // it); "<exception: ...>" when it threw.
    std::string Eval(const char* expression);
    // The expression's value (false when it threw, with the exception pending).
    bool EvalValue(const char* expression, JS::MutableHandleValue value);
    // The element bound to the expression's value, when it is an object of that class.
    template <class Class>
    typename Class::Native* NativeOf(const char* expression) {
        JS::RootedValue value(Cx());
        if (EvalValue(expression, &value)) return Class::NativeOf(value);
        JS_ClearPendingException(Cx());
        return nullptr;
    }

    LogCapture log;
    CountingRedrawPass redraws;

private:
    ZebJSContext* m_host = nullptr;
};

}  // namespace script_test
