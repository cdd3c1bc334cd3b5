// The redraw pass over a widget of 10 windows holding 20 text elements each, when one text changed
// since the last pass, against rendering that one window alone after the same change. The pass must
// cost only what changed: the other nine windows are visited but not rendered. Also the pass when
// nothing changed, which is what the visit costs.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/ZebObjText.h"
#include "core/ZebObjWindow.h"
#include "core/ZebWidgetRuntime.h"
#include "render/QZWidgetWindow.h"
#include "render/ZebRenderElementFactory.h"
#include "render/ZebWindowPass.h"

namespace {

constexpr int kWindows = 10;
constexpr int kTextsPerWindow = 20;

// The widget, loaded and shown once for every benchmark.
struct BenchWidget {
    BenchWidget() {
        ZebInstallRenderElementFactory();
        ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
        for (int w = 0; w < kWindows; ++w) {
            auto window = std::make_unique<ZebObjWindow>();
            ZebObjWindow* element = window.get();
            element->SetHOffset(20 + 40 * w);
            element->SetVOffset(20 + 30 * w);
            runtime.RegisterWindow(QZString::Format("window%d", w), std::move(window));
            windows.push_back(element);
            for (int t = 0; t < kTextsPerWindow; ++t) {
                auto text = std::make_unique<ZebObjText>();
                ZebObjText* textElement = text.get();
                textElement->SetFont(QZString("Liberation Sans"));
                textElement->SetSize(14);
                textElement->SetText(QZString::Format("Line %d of window %d", t, w));
                textElement->SetHOffset(4);
                textElement->SetVOffset(18 + 18 * t);
                (void)runtime.RegisterText(QZString::Format("text%d_%d", w, t), std::move(text));
                textElement->SetParentWindow(element);
                texts.push_back(textElement);
            }
        }
        runtime.SetLoaded(true);
        ZebUpdateCustomView();  // renders and fades in every window once
    }
    ~BenchWidget() {
        ZebWidgetRuntime::Instance().DeleteAllElements();
        ZebWidgetRuntime::Instance().ResetLoadState();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The text that changes: in the fourth window.
    ZebObjText& Changing() { return *texts[3 * kTextsPerWindow + 7]; }
    QZWidgetWindow& ChangingWindow() { return *QZWidgetWindow::Of(windows[3]); }

    std::vector<ZebObjWindow*> windows;
    std::vector<ZebObjText*> texts;
};

// Made in main, after the application and gone before it.
BenchWidget* g_widget = nullptr;

BenchWidget& Widget() { return *g_widget; }

const QZString kTexts[2] = {QZString("Twelve o'clock"), QZString("One o'clock")};

void BM_RedrawPassOneTextChanged(benchmark::State& state) {
    BenchWidget& widget = Widget();
    int turn = 0;
    for (auto _ : state) {
        widget.Changing().SetText(kTexts[turn ^= 1]);
        ZebUpdateCustomView();
    }
}
BENCHMARK(BM_RedrawPassOneTextChanged)->Unit(benchmark::kMicrosecond);

void BM_RenderTheChangedWindowAlone(benchmark::State& state) {
    BenchWidget& widget = Widget();
    QZWidgetWindow& window = widget.ChangingWindow();
    int turn = 0;
    for (auto _ : state) {
        widget.Changing().SetText(kTexts[turn ^= 1]);
        window.RenderIfDirty();
    }
}
BENCHMARK(BM_RenderTheChangedWindowAlone)->Unit(benchmark::kMicrosecond);

// What the pass costs by itself: nothing changed, nothing renders.
void BM_RedrawPassNothingChanged(benchmark::State& state) {
    Widget();
    for (auto _ : state) ZebUpdateCustomView();
}
BENCHMARK(BM_RedrawPassNothingChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BenchWidget widget;
    g_widget = &widget;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
