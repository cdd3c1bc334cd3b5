// The script host's costs, each against its bare engine peer in the same run and the same context.
#include <benchmark/benchmark.h>
#include <js/CompilationAndEvaluation.h>
#include <js/GCAPI.h>
#include <js/PropertyAndElement.h>
#include <js/SourceText.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/ZebAction.h"
#include "core/ZebViewElement.h"
#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSClass.h"
#include "script/ZebJSCommonProperties.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSHost.h"
#include "script/ZebRedrawPass.h"

namespace {

// Relies on the globals t and i that the fixture defines. Each run stores the next number, so two
// runs in a row do not write the same text.
constexpr const char* kActionText = "t.data = i++";
// The mask keeps each written value between 0 and 1023. If every read returns what was just
// written, the sum ends at 511370976, which still fits a 32-bit integer. The closing s makes the
// sum the script's result.
constexpr const char* kBoundLoop =
    "var s = 0; for (var k = 0; k < 1000000; k++) { o.hOffset = k & 1023; s += o.hOffset; } s";
// Has to match the bound loop in everything but the object, so that a difference in time comes
// from the property access.
constexpr const char* kPlainLoop =
    "var s = 0; for (var k = 0; k < 1000000; k++) { p.hOffset = k & 1023; s += p.hOffset; } s";

// A text element as the engine's text class sees it: the common properties and its text.
class BenchText final : public ZebViewElement {
public:
    ZebWindowElement* GetParentWindow() const override { return nullptr; }
    void SetParentWindow(ZebWindowElement*) override {}
    QZString data;
};

struct BenchTextSpec : ZebJSClassSpec {
    // Get and Set test this id before they hand over to the common properties, so it must differ
    // from every common id in the table; a common property numbered 100 would reach the text
    // instead.
    enum : int { kData = 100 };
    using Native = BenchText;
    static constexpr const char* kName = "Text";
    // "data" and "text" share one id and so are two names for the same field: what a script writes
    // to t.data it reads back from t.text.
    static constexpr ZebJSProperty kProperties[] = {
        ZebJSCommon("name"),   ZebJSCommon("hOffset"), ZebJSCommon("vOffset"),
        ZebJSCommon("width"),  ZebJSCommon("height"),  ZebJSCommon("opacity"),
        ZebJSCommon("window"), {"data", kData},        {"text", kData},
    };
    static constexpr ZebJSOwner kOwner = ZebJSOwner::kRuntime;
    static constexpr ZebJSUnknownRule kUnknownRule = ZebJSUnknownRule::kLogAndStop;
    static constexpr const char* kAttributeLabel = "Text";

    static bool Get(ZebJSPropertyAccess& access, Native& text, int id) {
        if (id == kData) return access.ReturnText(text.data);
        return ZebJSGetObjectCommonProperty(&text, access, id);
    }
    static bool Set(ZebJSPropertyAccess& access, Native& text, int id) {
        if (id == kData) {
            // A failed conversion returns before SetChanged, so it does not mark the element. A
            // successful one marks it even when the text is the same as before.
            if (!access.ToText(text.data)) return false;
            text.SetChanged();
            return true;
        }
        return ZebJSSetCommonProperty(&text, access, id);
    }
};
using BenchTextClass = ZebJSClass<BenchTextSpec>;

// The pass of the redraw step with nothing to draw: every window looked at, none changed.
class ChangedWindowsPass final : public ZebRedrawPass {
public:
    void Run() override {
        // Clearing keeps the vector's storage, so later passes can reuse it.
        windows.clear();
        ZebWidgetRuntime::Instance().GetAllWindows(windows);
        for (ZebWindowElement* window : windows) benchmark::DoNotOptimize(window->IsChanged());
    }
    std::vector<ZebWindowElement*> windows;
};

// The peer of a bound property: a getter and setter on a plain field behind a reserved slot.
struct PlainField {
    int hOffset = 0;
};

// Expects "this" to be an object whose slot 0 points to a PlainField, as is true of "p" once the
// fixture has filled the slot.
bool PlainGet(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* field = JS::GetMaybePtrFromReservedSlot<PlainField>(&args.thisv().toObject(), 0);
    args.rval().setInt32(field->hOffset);
    return true;
}

bool PlainSet(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* field = JS::GetMaybePtrFromReservedSlot<PlainField>(&args.thisv().toObject(), 0);
    args.rval().setUndefined();
    // A missing argument reads as undefined and stores 0. If the conversion throws, false passes
    // the pending exception on to the engine.
    return JS::ToInt32(cx, args.get(0), &field->hOffset);
}

// Without class operations there is no finalizer, so collecting the object leaves the PlainField
// alone; the fixture owns it.
const JSClass kPlainClass = {"Plain", JSCLASS_HAS_RESERVED_SLOTS(1), nullptr, nullptr, nullptr, nullptr};
const JSPropertySpec kPlainProperties[] = {
    JS_PSGS("hOffset", PlainGet, PlainSet, JSPROP_ENUMERATE | JSPROP_PERMANENT),
    JS_PS_END,
};

// One context for the whole program, with "t" (a bound text element), "o" (a bound element) and
// "p" (the plain peer) as globals.
struct Fixture {
    // The order matters: the context comes first, the class is set up before an object of it is
    // made, and the globals exist before a benchmark runs script. Any failure aborts, so nothing
    // is measured on a half-built setup.
    Fixture() {
        if (ZebJSCreateContext() != 0) std::abort();
        host = ZebJSGetContext();
        JSContext* cx = host->GetContext();
        JS::RootedObject global(cx, host->GetGlobal());
        if (!BenchTextClass::Init(cx, global)) std::abort();
        ZebSetRedrawPass(&pass);

        auto element = std::make_unique<BenchText>();
        // Taken before the move hands the element to the runtime; this pointer does not own it.
        text = element.get();
        if (!ZebWidgetRuntime::Instance().RegisterText(QZString("t"), std::move(element))) std::abort();
        JS::RootedObject t(cx, BenchTextClass::NewObject(cx));
        // "t" and "o" are the same object, so the bound loop changes hOffset on the very element
        // the action writes its text to.
        if (t == nullptr || !BenchTextClass::Bind(cx, t, text) || !JS_DefineProperty(cx, global, "t", t, 0) ||
            !JS_DefineProperty(cx, global, "o", t, 0)) {
            std::abort();
        }
        JS::RootedObject p(cx, JS_NewObject(cx, &kPlainClass));
        if (p == nullptr || !JS_DefineProperties(cx, p, kPlainProperties)) std::abort();
        // The slot holds the address of a member, so the fixture must stay in place while scripts
        // can reach "p".
        JS::SetReservedSlot(p, 0, JS::PrivateValue(&plain));
        if (!JS_DefineProperty(cx, global, "p", p, 0)) std::abort();
        if (!host->RunScriptText(QZString("var i = 0;"), QZString("setup"), QZString(), 1, true))
            std::abort();
    }
    ZebJSContext* host = nullptr;
    BenchText* text = nullptr;
    PlainField plain;
    ChangedWindowsPass pass;
};

Fixture& TheFixture() {
    // Built on the first call, which each benchmark makes before its timed loop, so the setup is
    // not measured.
    static Fixture fixture;
    return fixture;
}

// Compiles the source anew on every call. The text is borrowed, not copied, so it must outlive the
// call.
bool Evaluate(JSContext* cx, const char* text, JS::MutableHandleValue result) {
    JS::CompileOptions options(cx);
    options.setFileAndLine("bench", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    return source.init(cx, text, std::strlen(text), JS::SourceOwnership::Borrowed) &&
           JS::Evaluate(cx, options, source, result);
}

void BM_ActionRun(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    const ZebAction action(QZString("onMouseDown"), QZString(kActionText), QZString(), 1,
                           ZebAction::kNoInterval);
    const QZString label("t/onMouseDown");
    for (auto _ : state) {
        const bool ok = fixture.host->RunAction(action, fixture.text, label, false);
        if (!ok) state.SkipWithError("the run failed");
    }
}
BENCHMARK(BM_ActionRun)->Unit(benchmark::kMicrosecond);

void BM_BareEvaluateAndGC(benchmark::State& state) {
    JSContext* cx = TheFixture().host->GetContext();
    JS::RootedValue result(cx);
    for (auto _ : state) {
        if (!Evaluate(cx, kActionText, &result)) state.SkipWithError("the evaluation failed");
        // A full collection in every iteration is part of the measured cost, next to compiling and
        // running the text.
        JS_GC(cx, JS::GCReason::API);
    }
}
BENCHMARK(BM_BareEvaluateAndGC)->Unit(benchmark::kMicrosecond);

// A million reads and a million writes through one compiled loop per iteration.
void RunLoop(benchmark::State& state, const char* text) {
    JSContext* cx = TheFixture().host->GetContext();
    JS::CompileOptions options(cx);
    options.setFileAndLine("bench", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (!source.init(cx, text, std::strlen(text), JS::SourceOwnership::Borrowed)) std::abort();
    // Compiled once outside the timed loop, so an iteration only executes. The script starts with
    // var s = 0, so each iteration sums from zero again.
    JS::RootedScript script(cx, JS::Compile(cx, options, source));
    if (script == nullptr) std::abort();
    JS::RootedValue result(cx);
    for (auto _ : state) {
        if (!JS_ExecuteScript(cx, script, &result)) state.SkipWithError("the loop failed");
    }
    // One million writes plus one million reads per iteration: 5 iterations count as 10000000
    // items.
    state.SetItemsProcessed(state.iterations() * 2000000);
}

void BM_BoundPropertyReadWrite(benchmark::State& state) { RunLoop(state, kBoundLoop); }
BENCHMARK(BM_BoundPropertyReadWrite)->Unit(benchmark::kMillisecond);

void BM_PlainNativePropertyReadWrite(benchmark::State& state) { RunLoop(state, kPlainLoop); }
BENCHMARK(BM_PlainNativePropertyReadWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows; whatever remains ends the program before
    // the fixture is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The engine's helper threads must be gone before the process's static destructors run.
    (void)ZebJSDestroyContext();
    return 0;
}
