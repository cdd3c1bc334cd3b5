/*
 * Brings up a complete widget loading environment for one test and records what is logged as plain
 * lines. SetUp installs process-wide services (hot keys, timers, element factory, log context,
 * script context) and TearDown takes them out again, elements first and the services they rely on
 * later. Load and LoadText pass a text through the loader into the test's own runtime, and Eval
 * and EvalValue then look at the result from the script side. Loads within one test share that
 * runtime and script context, so later loads see what earlier ones left.
 */
#include "LoaderTestSupport.h"

#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEvent>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ZebHotKeyRegistry.h"
#include "core/ZebLog.h"
#include "core/ZebLogContext.h"
#include "core/ZebObjWindow.h"
#include "core/ZebWidgetLoader.h"
#include "render/ZebQtTimerService.h"
#include "render/ZebRenderElementFactory.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSConversions.h"
#include "script/ZebJSHost.h"

namespace loader_test {

namespace {

std::string Utf8(const CStringW& text) { return QZString(text).ToStdString(); }

// Keeps one log call on one line of the golden log. Only line breaks are replaced; backslashes
// already in the text pass unchanged.
std::string Escaped(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string CurrentFolder() {
    char folder[4096] = "";
    return ::getcwd(folder, sizeof folder) != nullptr ? folder : "";
}

}  // namespace

// The path is worked out once. SetUp asks for it before changing folder, so a relative data folder
// is still resolved against the folder the test program started in.
std::string FixturesFolder() {
    // The folder as the current folder names it, so full paths made from it compare equal.
    static const std::string folder =
        std::filesystem::canonical(std::string(QZ_TEST_DATA_DIR) + "/fixtures").string() + "/";
    return folder;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// the line breaks as stored.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturesFolder() + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The sink is process-wide and the destructor resets it to null, not to an earlier sink, so only
// one GoldenLog can be in use at a time.
GoldenLog::GoldenLog() { ZebSetLogSink(this); }

GoldenLog::~GoldenLog() { ZebSetLogSink(nullptr); }

void GoldenLog::Add(const char* kind, const CStringW& text) {
    lines.push_back(std::string(kind) + ": " + Escaped(Utf8(text)));
}

void GoldenLog::PrintScriptError(const CStringW& message, const CStringW&, const CStringW& fileName,
                                 int line) {
    std::string file = Utf8(fileName);
    const std::string folder = FixturesFolder();
    // With the prefix removed, a script at <fixtures>/scripts/onload.js is logged as
    // "scripts/onload.js", so golden logs do not depend on where the tree lies. Other paths stay
    // whole.
    if (file.compare(0, folder.size(), folder) == 0) file = file.substr(folder.size());
    lines.push_back("script error: " + Escaped(Utf8(message)) + " (" + file + ": " + std::to_string(line) +
                    ")");
}

void GoldenLog::PrintScriptWarning(const CStringW& message, const CStringW&, const CStringW& fileName) {
    lines.push_back("script warning: " + Escaped(Utf8(message)) + " (" + Utf8(fileName) + ")");
}

std::string GoldenLog::Text() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Defined here because the header only forward-declares the timer service and the element factory,
// and unique_ptr needs the complete types to delete them.
LoaderTest::LoaderTest() = default;
LoaderTest::~LoaderTest() = default;

void LoaderTest::SetUp() {
    m_previousFolder = CurrentFolder();
    ASSERT_EQ(::chdir(FixturesFolder().c_str()), 0);
    m_previousBackend = ZebSetHotKeyBackend(&hotKeys);
    m_timers = std::make_unique<ZebQtTimerService>();
    ZebSetTimerService(m_timers.get());
    m_elements = std::make_unique<ZebRenderElementFactory>();
    ZebSetElementFactory(m_elements.get());
    // The process's runtime installs itself as the log context when it is first used; each test's
    // own runtime takes that place afterwards.
    ZebWidgetRuntime::Instance();
    m_runtime = std::make_unique<ZebWidgetRuntime>();
    m_runtime->SetDebugLevel(kZebDebugVerbose);
    ZebSetLogContext(m_runtime.get());
    ASSERT_EQ(ZebJSCreateContext(), 0);
    // The first widget window of a process starts the watch for resumes from sleep, which says once
    // whether it can listen; that line belongs to no fixture.
    { ZebObjWindow first; }
    // The log member has been listening since the fixture was constructed, so lines from the setup
    // are dropped before the test starts.
    log.lines.clear();
}

// The order matters: elements go while the script context and the services still exist, and the
// log context moves back to the process's runtime before this test's runtime is destroyed. The
// factory and timer pointers are cleared before their objects are deleted.
void LoaderTest::TearDown() {
    m_runtime->DeleteAllElements();
    EXPECT_EQ(ZebJSDestroyContext(), 0);
    ZebSetLogContext(&ZebWidgetRuntime::Instance());
    m_runtime.reset();
    // Widget windows closed by their elements go from the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ZebSetElementFactory(nullptr);
    m_elements.reset();
    ZebSetTimerService(nullptr);
    m_timers.reset();
    ZebSetHotKeyBackend(m_previousBackend);
    EXPECT_EQ(::chdir(m_previousFolder.c_str()), 0);
}

int LoaderTest::Load(const std::string& fixture, const std::string& engineVersion) {
    return LoadText(ReadFixture(fixture), fixture, engineVersion);
}

// The text comes from the caller, so the named file need not exist; the name only forms the path
// given to the loader. errorText is replaced by each load.
int LoaderTest::LoadText(const std::string& text, const std::string& name, const std::string& engineVersion) {
    const QZString path((FixturesFolder() + name).c_str());
    ZebWidgetLoader loader(path, path);
    const int code = loader.ReadWidget(QZString(std::string_view(text)), *m_runtime,
                                       QZString(engineVersion.c_str()), requiredVersion, -1);
    errorText = loader.GetErrorText();
    return code;
}

JSContext* LoaderTest::Cx() const {
    ZebJSContext* host = ZebJSGetContext();
    return host != nullptr ? host->GetContext() : nullptr;
}

bool LoaderTest::EvalValue(const std::string& expression, JS::MutableHandleValue value) {
    JSContext* cx = Cx();
    JS::CompileOptions options(cx);
    options.setFileAndLine("eval", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (source.init(cx, expression.data(), expression.size(), JS::SourceOwnership::Borrowed) &&
        JS::Evaluate(cx, options, source, value)) {
        return true;
    }
    // A pending exception left on the context would disturb the next evaluation.
    JS_ClearPendingException(cx);
    return false;
}

std::string LoaderTest::Eval(const std::string& expression) {
    JSContext* cx = Cx();
    JS::CompileOptions options(cx);
    options.setFileAndLine("eval", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    JS::RootedValue value(cx);
    QZString text;
    if (!source.init(cx, expression.data(), expression.size(), JS::SourceOwnership::Borrowed) ||
        !JS::Evaluate(cx, options, source, &value) || !ZebJSValueToText(cx, value, text)) {
        JS::RootedValue exception(cx);
        QZString message;
        // The exception is taken and cleared before it is turned into text, because that
        // conversion can run script itself. A failed conversion of the result ends up here too.
        if (JS_GetPendingException(cx, &exception)) {
            JS_ClearPendingException(cx);
            (void)ZebJSValueToText(cx, exception, message);
        }
        return "<exception: " + message.ToStdString() + ">";
    }
    return text.ToStdString();
}

}  // namespace loader_test
