#pragma once
// What the loader tests share: a log sink that writes every line in the golden-log form, the
// fixture that brings up the real subsystems for a load (the script host, the rendering layer's views
// and widget windows on the offscreen platform, a hot-key backend kept in memory, the Qt timers) with
// a fresh widget runtime of its own, and helpers that read values back
// from the script objects.
// Golden-log form, one line per log call: "<kind>: <text>", script errors "<kind>: <text> (<file>:
// <line>)" with the file relative to the fixtures folder; a line break inside a text is written \n.
#include <gtest/gtest.h>
#include <jsapi.h>

#include <memory>
#include <string>
#include <vector>

#include "core/QZString.h"
#include "core/ZebLogSink.h"
#include "core/ZebWidgetRuntime.h"
#include "tests/core/FakeHotKeyBackend.h"

class ZebQtTimerService;
class ZebRenderElementFactory;

namespace loader_test {

// The folder of the fixtures, ending in "/".
std::string FixturesFolder();
// The fixture file's bytes.
std::string ReadFixture(const std::string& name);

class GoldenLog final : public ZebLogSink {
public:
    GoldenLog();
    ~GoldenLog() override;
    void Print(const CStringW& text) override { Add("print", text); }
    void PrintTimed(const CStringW& text) override { Add("print", text); }
    void PrintError(const CStringW& text) override { Add("error", text); }
    void PrintScriptError(const CStringW& message, const CStringW& widget, const CStringW& fileName,
                          int line) override;
    void PrintScriptWarning(const CStringW& message, const CStringW& widget,
                            const CStringW& fileName) override;
    void PrintInfo(const CStringW& text) override { Add("info", text); }
    void ShowWindow() override {}

    // Every line so far, each followed by a line break.
    std::string Text() const;
    std::vector<std::string> lines;

private:
    void Add(const char* kind, const CStringW& text);
};

class LoaderTest : public ::testing::Test {
protected:
    LoaderTest();
    ~LoaderTest() override;
    void SetUp() override;
    void TearDown() override;

    // Loads the fixture's text (description path: the fixture's path) with the fixtures folder as
    // the current folder, as the open sequence makes the bundle's folder current. The runtime logs
    // everything until the widget sets its own debug level.
    int Load(const std::string& fixture, const std::string& engineVersion = "2.1");
    // The same for a text of the test's own, under the name given.
    int LoadText(const std::string& text, const std::string& name = "inline.zeb",
                 const std::string& engineVersion = "2.1");

    // The expression's string form in the script context; "<exception: ...>" when it threw.
    std::string Eval(const std::string& expression);
    // The expression's value (false, with the exception cleared, when it threw).
    bool EvalValue(const std::string& expression, JS::MutableHandleValue value);
    // The native bound to the expression's value when it is an object of that script class.
    template <class Class>
    typename Class::Native* NativeOf(const std::string& expression) {
        JS::RootedValue value(Cx());
        return EvalValue(expression, &value) ? Class::NativeOf(value) : nullptr;
    }
    JSContext* Cx() const;

    ZebWidgetRuntime& Runtime() { return *m_runtime; }

    GoldenLog log;
    FakeHotKeyBackend hotKeys;
    QZString requiredVersion;
    QZString errorText;

private:
    std::unique_ptr<ZebWidgetRuntime> m_runtime;
    std::unique_ptr<ZebQtTimerService> m_timers;
    std::unique_ptr<ZebRenderElementFactory> m_elements;
    ZebHotKeyBackend* m_previousBackend = nullptr;
    std::string m_previousFolder;
};

}  // namespace loader_test
