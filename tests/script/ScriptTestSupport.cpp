/*
 * Gives each script test a new engine context with test natives on its global object. A make
 * native creates an element, hands it to its owner (the runtime or the context) and then binds a
 * new script object to the raw pointer. The elements' destructors write to the process-wide lists
 * behind Deleted() and LiveWindows(), which SetUp and TearDown clear or check. LogCapture stands
 * in as log sink and context for as long as the fixture lives, so it also catches what is logged
 * while the context is destroyed.
 */
#include "ScriptTestSupport.h"

#include <js/CompilationAndEvaluation.h>
#include <js/GCAPI.h>
#include <js/SourceText.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>

#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSConversions.h"
#include "script/ZebJSErrorReporter.h"
#include "script/ZebJSHost.h"
#include "script/ZebJSImage.h"
#include "script/ZebJSMenuItem.h"
#include "script/ZebJSNative.h"
#include "script/ZebJSText.h"
#include "script/ZebJSTextArea.h"
#include "script/ZebJSWindow.h"

namespace script_test {

namespace {

std::string Utf8(const CStringW& text) { return QZString(text).ToStdString(); }

// A fresh element of the class, registered with the runtime (menu items: adopted by the context),
// bound to a new object of the engine's class, as the value of the native.
template <class Class, class Element>
bool MakeBound(JSContext* cx, unsigned argc, JS::Value* vp, Element* element) {
    // The return value is set after Bind has succeeded, so a script does not receive a half-made
    // object. The object is rooted because a collection during a later allocation could otherwise
    // take it.
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject object(cx, Class::NewObject(cx));
    if (object == nullptr || !Class::Bind(cx, object, element)) return false;
    args.rval().setObject(*object);
    return true;
}

// Base is deduced from the member function passed in; callers name just Class and Element. The raw
// pointer is taken before the move, which empties the unique_ptr, and stays usable because the
// runtime then owns the element. It is cast to Class::Native, the type that Bind expects.
template <class Class, class Element, class Base>
bool MakeRegistered(JSContext* cx, unsigned argc, JS::Value* vp, const char* where,
                    bool (ZebWidgetRuntime::*registerIt)(const QZString&, std::unique_ptr<Base>)) {
    return ZebJSNativeCall(cx, where, [&] {
        auto element = std::make_unique<Element>();
        Element* raw = element.get();
        if (!(ZebWidgetRuntime::Instance().*registerIt)(QZString(), std::move(element))) return false;
        return MakeBound<Class>(cx, argc, vp, static_cast<typename Class::Native*>(raw));
    });
}

bool MakeImage(JSContext* cx, unsigned argc, JS::Value* vp) {
    return MakeRegistered<ZebJSImage, TestImage>(cx, argc, vp, "makeImage", &ZebWidgetRuntime::RegisterImage);
}

bool MakeText(JSContext* cx, unsigned argc, JS::Value* vp) {
    return MakeRegistered<ZebJSText, TestText>(cx, argc, vp, "makeText", &ZebWidgetRuntime::RegisterText);
}

bool MakeTextArea(JSContext* cx, unsigned argc, JS::Value* vp) {
    return MakeRegistered<ZebJSTextArea, TestTextArea>(cx, argc, vp, "makeTextArea",
                                                       &ZebWidgetRuntime::RegisterTextArea);
}

bool MakeWindow(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "makeWindow", [&] {
        auto window = std::make_unique<TestWindow>();
        TestWindow* raw = window.get();
        ZebWidgetRuntime::Instance().RegisterWindow(QZString(), std::move(window));
        return MakeBound<ZebJSWindow>(cx, argc, vp, static_cast<ZebObjWindow*>(raw));
    });
}

bool MakeMenuItem(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "makeMenuItem", [&] {
        auto item = std::make_unique<ZebObjContextMenuItem>();
        // The name is set before the context adopts the item, while it is still held here.
        item->SetName(ZebWidgetRuntime::NextContextMenuItemName());
        auto* raw =
            static_cast<ZebObjContextMenuItem*>(ZebJSContext::From(cx)->AdoptElement(std::move(item)));
        return MakeBound<ZebJSMenuItem>(cx, argc, vp, raw);
    });
}

// Returns false without setting an exception. SpiderMonkey treats that as an uncatchable end of
// the script, so a try/catch around fail() does not run its handler.
bool Fail(JSContext* cx, unsigned, JS::Value*) {
    return ZebJSNativeCall(cx, "fail", [] { return false; });
}

bool ThrowNative(JSContext* cx, unsigned, JS::Value*) {
    // The lambda has no return statement, so its bool result must be spelled out; it would
    // otherwise be deduced as void.
    return ZebJSNativeCall(cx, "throwNative", []() -> bool { throw std::runtime_error("it broke"); });
}

// Runs its argument as a separate run from inside a native, as a modal loop's events would.
bool RunNested(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "runNested", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        QZString text;
        // args.get(0) gives undefined when the script passed nothing, so no count check is needed.
        if (!ZebJSValueToText(cx, args.get(0), text)) return false;
        // A failed nested run comes back to the calling script as false, not as an error of this
        // native: the outer run goes on.
        args.rval().setBoolean(
            ZebJSContext::From(cx)->RunScriptText(text, QZString("nested"), QZString(), 1, true));
        return true;
    });
}

// A collection in the middle of a run (as the engine may start one whenever it allocates).
bool GcNow(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS_GC(cx, JS::GCReason::API);
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

bool DeletedCount(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setInt32(static_cast<int>(Deleted().size()));
    return true;
}

// The first number is the length a script sees on the function, not a limit on its arguments.
// JS_DefineFunctions walks the table up to JS_FS_END, so new rows go before it.
const JSFunctionSpec kTestNatives[] = {
    JS_FN("gcNow", GcNow, 0, 0),
    JS_FN("deletedCount", DeletedCount, 0, 0),
    JS_FN("runNested", RunNested, 1, 0),
    JS_FN("makeImage", MakeImage, 0, 0),
    JS_FN("makeText", MakeText, 0, 0),
    JS_FN("makeTextArea", MakeTextArea, 0, 0),
    JS_FN("makeWindow", MakeWindow, 0, 0),
    JS_FN("makeMenuItem", MakeMenuItem, 0, 0),
    JS_FN("fail", Fail, 0, 0),
    JS_FN("throwNative", ThrowNative, 0, 0),
    JS_FS_END,
};

}  // namespace

LogCapture::LogCapture() {
    ZebWidgetRuntime::Instance();  // it makes itself the log context on first use
    // Read after the runtime exists and before this object takes over, so that the destructor can
    // put the runtime's context back.
    m_previousContext = &ZebGetLogContext();
    ZebSetLogContext(this);
    ZebSetLogSink(this);
}

LogCapture::~LogCapture() {
    ZebSetLogSink(nullptr);
    ZebSetLogContext(m_previousContext);
}

void LogCapture::PrintScriptError(const CStringW& message, const CStringW&, const CStringW& fileName,
                                  int line) {
    lines.push_back({"script error", Utf8(message), Utf8(fileName), line});
}

// Warnings come without a line number, so the stored line is 0.
void LogCapture::PrintScriptWarning(const CStringW& message, const CStringW&, const CStringW& fileName) {
    lines.push_back({"script warning", Utf8(message), Utf8(fileName), 0});
}

void LogCapture::Add(const char* kind, const CStringW& text) { lines.push_back({kind, Utf8(text), "", 0}); }

std::vector<std::string> LogCapture::Of(const std::string& kind) const {
    std::vector<std::string> texts;
    for (const LogLine& line : lines) {
        if (line.kind == kind) texts.push_back(line.text);
    }
    return texts;
}

std::vector<std::string>& Deleted() {
    static std::vector<std::string> deleted;
    return deleted;
}

// Compares with the name an element had when it was destroyed, so a renamed element is found under
// its last name.
bool WasDeleted(const std::string& name) {
    return std::find(Deleted().begin(), Deleted().end(), name) != Deleted().end();
}

std::set<const ZebWindowElement*>& LiveWindows() {
    static std::set<const ZebWindowElement*> windows;
    return windows;
}

void ScriptTest::SetUp() {
    Deleted().clear();
    // The runtime outlives a single test, so an option that an earlier test switched on would
    // still hold here; it is set back before any script runs.
    ASSERT_TRUE(ZebWidgetRuntime::Instance().SetWidgetOption(
        QZString(ZebWidgetRuntime::kOptionAllowCustomObjectAttributes), false));
    // 0 means success, here and in ZebJSDestroyContext.
    ASSERT_EQ(ZebJSCreateContext(), 0);
    m_host = ZebJSGetContext();
    ASSERT_NE(m_host, nullptr);
    JS::RootedObject global(Cx(), Host().GetGlobal());
    ASSERT_TRUE(JS_DefineFunctions(Cx(), global, kTestNatives));
}

// The live windows are checked after the context is destroyed, since elements may still go away
// during that call.
void ScriptTest::TearDown() {
    m_host = nullptr;
    EXPECT_EQ(ZebJSDestroyContext(), 0);
    EXPECT_TRUE(LiveWindows().empty()) << "a window element outlived the context";
}

bool ScriptTest::Run(const char* script, const char* label, const char* file, int line) {
    return Host().RunScriptText(QZString(script), QZString(label), QZString(file), line, true);
}

bool ScriptTest::EvalValue(const char* expression, JS::MutableHandleValue value) {
    JSContext* cx = Cx();
    JS::CompileOptions options(cx);
    options.setFileAndLine("eval", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    // Borrowed leaves the text with the caller, so it must stay valid until Evaluate returns. If
    // init fails, Evaluate is skipped and the result is false.
    return source.init(cx, expression, std::strlen(expression), JS::SourceOwnership::Borrowed) &&
           JS::Evaluate(cx, options, source, value);
}

// A value that cannot be turned into text is reported like a thrown one. If nothing is pending, as
// after fail(), the result is "<exception: >" with an empty message.
std::string ScriptTest::Eval(const char* expression) {
    JSContext* cx = Cx();
    JS::RootedValue value(cx);
    QZString text;
    if (!EvalValue(expression, &value) || !ZebJSValueToText(cx, value, text)) {
        JS::RootedValue exception(cx);
        QZString message;
        if (JS_GetPendingException(cx, &exception)) {
            // Cleared before the conversion, which can itself run script (an object's toString)
            // and should not start with an exception pending. The rooted copy keeps the value
            // alive.
            JS_ClearPendingException(cx);
            (void)ZebJSValueToText(cx, exception, message);
        }
        return "<exception: " + message.ToStdString() + ">";
    }
    return text.ToStdString();
}

}  // namespace script_test
