// Loading a widget description of 500 elements - 50 windows, each with 4 images of one small PNG and
// 2 texts, 100 preferences and 50 timers - from its text to a finished load, with the real script
// host, views and widget windows, side by side with parsing the same text alone with the engine's
// parser and with libxml2 (which builds its tree too).
// The phases of a load are measured by taking them away one after the other: without the script
// objects (the neutral script-object factory), then also without pictures (no src), then also without
// views and windows (the neutral element factory). With the parse alone that gives five figures whose
// differences are the shares of parse, element objects, views, pictures and script objects.
// Each load goes into a fresh runtime; tearing it down is not timed. BM_LoadPhases runs all of them
// in each iteration, so the shares come from one stretch of the shared machine. BM_LoadScaled and
// BM_ObjectsScaled load the same description made 4 and 20 times larger (2000 and 10000 elements),
// whole and without views, to show how the time per element holds as the widget grows.
#include <benchmark/benchmark.h>
#include <js/GCAPI.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/QZXMLDocument.h"
#include "core/ZebElementFactory.h"
#include "core/ZebLogContext.h"
#include "core/ZebObjImage.h"
#include "core/ZebScriptObjectFactory.h"
#include "core/ZebWidgetLoader.h"
#include "core/ZebWidgetRuntime.h"
#include "render/ZebQtTimerService.h"
#include "render/ZebRenderElementFactory.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSHost.h"

namespace {

constexpr int kWindows = 50;
constexpr int kImagesPerWindow = 4;
constexpr int kTextsPerWindow = 2;
constexpr int kPreferences = 100;
constexpr int kTimers = 50;
static_assert(kWindows * (1 + kImagesPerWindow + kTextsPerWindow) + kPreferences + kTimers == 500);

// The description of 500 elements, or of that many times scale.
std::string Description(bool pictures, int scale = 1) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<widget version=\"1.0\" debug=\"off\">\n";
    for (int w = 0; w < kWindows * scale; ++w) {
        const std::string i = std::to_string(w);
        out += "  <window name=\"window_" + i + "\" title=\"Window " + i +
               "\" width=\"200\" height=\"120\" hOffset=\"" + std::to_string(10 * w) +
               "\" vOffset=\"20\" visible=\"1\" opacity=\"100%\" onMouseDown=\"clicked(" + i + ");\">\n";
        for (int k = 0; k < kImagesPerWindow; ++k) {
            const std::string j = i + "_" + std::to_string(k);
            out += "    <image name=\"image_" + j + "\"" + (pictures ? " src=\"dot.png\"" : "") +
                   " hOffset=\"" + std::to_string(12 * k) + "\" vOffset=\"4\" opacity=\"200\" zOrder=\"" +
                   std::to_string(k) + "\" onMouseUp=\"if (a &lt; b) toggle('" + j + "');\"/>\n";
        }
        for (int k = 0; k < kTextsPerWindow; ++k) {
            const std::string j = i + "_" + std::to_string(k);
            out += "    <text name=\"text_" + j +
                   "\" data=\"21 degrees\" font=\"Arial\" size=\"12\" color=\"#FFFFFF\" hOffset=\"10\" "
                   "vOffset=\"" +
                   std::to_string(60 + 20 * k) + "\" style=\"bold\"/>\n";
        }
        out += "  </window>\n";
    }
    for (int p = 0; p < kPreferences * scale; ++p) {
        const std::string i = std::to_string(p);
        out += "  <preference name=\"pref_" + i + "\" title=\"Setting " + i +
               ":\" type=\"popup\" defaultValue=\"one\">\n"
               "    <option>one</option><option>two</option><option>three</option>\n"
               "    <description>Chooses how the widget shows reading " +
               i + ".</description>\n  </preference>\n";
    }
    for (int t = 0; t < kTimers * scale; ++t) {
        const std::string i = std::to_string(t);
        out += "  <timer name=\"timer_" + i + "\" interval=\"" + std::to_string(1 + t % 5) +
               "\" ticking=\"0\">refresh(" + i + ");</timer>\n";
    }
    out += "  <action trigger=\"onLoad\">start();</action>\n</widget>\n";
    return out;
}

struct Setup {
    QTemporaryDir folder;
    ZebRenderElementFactory elements;
    ZebQtTimerService timers;
    ZebScriptObjectFactory* scriptObjects = nullptr;
    QZString withPictures;
    QZString withoutPictures;
    std::string bytes;               // the text with pictures, for libxml2
    std::map<int, QZString> scaled;  // with pictures, by number of elements
};
Setup* g_setup = nullptr;

enum class Phases { kAll, kNoScriptObjects, kNoPictures, kNoViews };

using Clock = std::chrono::steady_clock;

// One load of the phases' variant into a fresh runtime; the time of the load alone, in ms. Pictures
// are decoded when first used (the first render after the load); with decodeMs, that is done and
// timed for every image right after the load.
// With a text of its own, the phases take away only script objects and views.
double LoadOnce(Phases phases, double* decodeMs = nullptr, const QZString* ownText = nullptr) {
    Setup& setup = *g_setup;
    ZebSetElementFactory(phases == Phases::kNoViews ? nullptr : &setup.elements);
    ZebSetScriptObjectFactory(phases == Phases::kAll ? setup.scriptObjects : nullptr);
    const QZString& text = ownText != nullptr ? *ownText
                           : (phases == Phases::kAll || phases == Phases::kNoScriptObjects)
                               ? setup.withPictures
                               : setup.withoutPictures;
    const QZString path((setup.folder.path().toStdString() + "/main.zeb").c_str());
    auto runtime = std::make_unique<ZebWidgetRuntime>();
    ZebSetLogContext(runtime.get());
    const Clock::time_point start = Clock::now();
    ZebWidgetLoader loader(path, path);
    QZString required;
    const int code = loader.ReadWidget(text, *runtime, QZString("2.1"), required, -1);
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (decodeMs != nullptr) {
        const Clock::time_point decodeStart = Clock::now();
        std::vector<ZebWindowElement*> windows;
        runtime->GetAllWindows(windows);
        std::multimap<int, ZebViewElement*> views;
        for (const ZebWindowElement* window : windows) {
            runtime->CollectObjectsOfWindow(window, views);
            for (const auto& [zOrder, view] : views) {
                if (view->GetKind() == ZebObject::kKindImage)
                    benchmark::DoNotOptimize(static_cast<ZebObjImage*>(view)->GetSrcWidth());
            }
        }
        *decodeMs += std::chrono::duration<double, std::milli>(Clock::now() - decodeStart).count();
    }
    runtime->DeleteAllElements();
    ZebSetLogContext(&ZebWidgetRuntime::Instance());
    runtime.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // What the last load's script objects left behind goes before the next load.
    JS_GC(ZebJSGetContext()->GetContext(), JS::GCReason::API);
    ZebJSGetContext()->DeleteFinalizedElements();
    ZebSetScriptObjectFactory(setup.scriptObjects);
    ZebSetElementFactory(&setup.elements);
    return code == ZebWidgetLoader::kLoaded ? elapsed : -1.0;
}

double ParseOnce() {
    const Clock::time_point start = Clock::now();
    QZXMLDocument document;
    benchmark::DoNotOptimize(document.Parse(g_setup->withPictures).code);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ParseLibxml2Once() {
    const std::string& bytes = g_setup->bytes;
    const Clock::time_point start = Clock::now();
    xmlDocPtr document =
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "main.zeb", nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(document);
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    xmlFreeDoc(document);
    return elapsed;
}

void Load(benchmark::State& state, Phases phases) {
    for (auto _ : state) {
        const double elapsed = LoadOnce(phases);
        if (elapsed < 0) state.SkipWithError("the description did not load");
        state.SetIterationTime(elapsed / 1000.0);
    }
}

void BM_LoadWidget(benchmark::State& state) { Load(state, Phases::kAll); }
void BM_LoadWithoutScriptObjects(benchmark::State& state) { Load(state, Phases::kNoScriptObjects); }
void BM_LoadWithoutPictures(benchmark::State& state) { Load(state, Phases::kNoPictures); }
void BM_LoadWithoutViews(benchmark::State& state) { Load(state, Phases::kNoViews); }

// The description of state.range(0) elements, loaded whole or without views; the counter is the
// time per 1000 elements, which stays level when the load grows linearly.
void LoadScaled(benchmark::State& state, Phases phases) {
    const int elements = static_cast<int>(state.range(0));
    auto [text, made] = g_setup->scaled.try_emplace(elements);
    if (made) text->second = QZString(std::string_view(Description(true, elements / 500)));
    double total = 0;
    for (auto _ : state) {
        const double elapsed = LoadOnce(phases, nullptr, &text->second);
        if (elapsed < 0) state.SkipWithError("the description did not load");
        total += elapsed;
        state.SetIterationTime(elapsed / 1000.0);
    }
    state.counters["ms_per_1000"] = total / static_cast<double>(state.iterations()) * 1000.0 / elements;
}

void BM_LoadScaled(benchmark::State& state) { LoadScaled(state, Phases::kAll); }
void BM_ObjectsScaled(benchmark::State& state) { LoadScaled(state, Phases::kNoViews); }

void BM_ParseEngine(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(ParseOnce() / 1000.0);
}

void BM_ParseLibxml2(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(ParseLibxml2Once() / 1000.0);
}

// All six one after the other in every iteration, so that the machine's load weighs on each alike:
// the counters are the mean time of each phase in ms, its share of the whole load in %, the load's
// ratios to the two parses, and the decoding of the 200 pictures at their first use after the load.
void BM_LoadPhases(benchmark::State& state) {
    double parse = 0, libxml2 = 0, objects = 0, views = 0, pictures = 0, all = 0, decode = 0;
    for (auto _ : state) {
        parse += ParseOnce();
        libxml2 += ParseLibxml2Once();
        objects += LoadOnce(Phases::kNoViews);
        views += LoadOnce(Phases::kNoPictures);
        pictures += LoadOnce(Phases::kNoScriptObjects);
        all += LoadOnce(Phases::kAll, &decode);
    }
    const auto n = static_cast<double>(state.iterations());
    const double shares[] = {parse, objects - parse, views - objects, pictures - views, all - pictures};
    const char* names[] = {"parse", "objects", "views", "pictures", "scripts"};
    for (int i = 0; i < 5; ++i) {
        state.counters[std::string(names[i]) + "_ms"] = shares[i] / n;
        state.counters[std::string(names[i]) + "_%"] = 100.0 * shares[i] / all;
    }
    state.counters["load_ms"] = all / n;
    state.counters["decode_ms"] = decode / n;
    state.counters["load/parse"] = all / parse;
    state.counters["load/libxml2"] = all / libxml2;
}

BENCHMARK(BM_LoadWidget)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseEngine)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLibxml2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWithoutScriptObjects)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWithoutPictures)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWithoutViews)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPhases)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScaled)->Arg(500)->Arg(2000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectsScaled)->Arg(500)->Arg(2000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        Setup setup;
        QImage dot(4, 4, QImage::Format_ARGB32);
        dot.fill(QColor(255, 64, 32));
        if (!setup.folder.isValid() || !dot.save(setup.folder.filePath(QStringLiteral("dot.png")), "PNG"))
            return 1;
        // Relative pictures resolve inside the widget's folder, as they do for a real widget.
        QDir::setCurrent(setup.folder.path());
        ZebWidgetRuntime::Instance();
        ZebSetTimerService(&setup.timers);
        ZebSetElementFactory(&setup.elements);
        if (ZebJSCreateContext() != 0) return 1;
        setup.scriptObjects = &ZebGetScriptObjectFactory();
        setup.bytes = Description(true);
        setup.withPictures = QZString(std::string_view(setup.bytes));
        setup.withoutPictures = QZString(std::string_view(Description(false)));
        g_setup = &setup;
        ::benchmark::RunSpecifiedBenchmarks();
        g_setup = nullptr;
        ZebJSDestroyContext();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZebSetElementFactory(nullptr);
        ZebSetTimerService(nullptr);
        QDir::setCurrent(QDir::tempPath());
    }
    ::benchmark::Shutdown();
    return 0;
}
