// What a script pays for element objects: one run that creates 1000 Text objects (each with its text
// element and a real text view), sets their text and position and lets the collection after the run
// take them, against the same run creating 1000 plain objects with the same properties, in the same
// context and through the same run and collection.
#include <benchmark/benchmark.h>
// The engine's headers before Qt's, whose keyword macros would break them.
#include <jsapi.h>
#include <jsfriendapi.h>

#include <QGuiApplication>
#include <cstdlib>

#include "core/ZebElementFactory.h"
#include "core/ZebWidgetRuntime.h"
#include "render/ZebRenderElementFactory.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSHost.h"

namespace {

constexpr const char* kTextLoop =
    "for (var i = 0; i < 1000; i++) { var t = new Text(); t.data = 'item ' + i; t.hOffset = i; t.vOffset = 2 "
    "* "
    "i; }";
constexpr const char* kPlainLoop =
    "for (var i = 0; i < 1000; i++) { var t = {}; t.data = 'item ' + i; t.hOffset = i; t.vOffset = 2 * i; }";

void RunLoop(benchmark::State& state, const char* text) {
    ZebJSContext* host = ZebJSGetContext();
    const QZString script(text);
    const QZString label("bench");
    for (auto _ : state) {
        if (!host->RunScriptText(script, label, QZString(), 1, true)) state.SkipWithError("the run failed");
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_CreateAndCollect1000Texts(benchmark::State& state) { RunLoop(state, kTextLoop); }
BENCHMARK(BM_CreateAndCollect1000Texts)->Unit(benchmark::kMillisecond);

void BM_CreateAndCollect1000PlainObjects(benchmark::State& state) { RunLoop(state, kPlainLoop); }
BENCHMARK(BM_CreateAndCollect1000PlainObjects)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    ZebInstallRenderElementFactory();
    if (ZebJSCreateContext() != 0) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Elements, views and the engine's helper threads go before Qt and the static destructors.
    (void)ZebJSDestroyContext();
    ZebSetElementFactory(nullptr);
    return 0;
}
