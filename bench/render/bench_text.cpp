// The cost of one frame of 100 text views of 20 characters each (with a drop shadow, at opacity 200,
// in four fonts): lay them out and draw them into a window-sized image, as a window's render does
// before it presents. The peer is the bare QPainter code a hand-written widget would run for the
// same picture: for each text set its font and pen and call drawText for the shadow and the text,
// with the fonts made once beforehand. A second peer draws each text once, without its shadow.
//
// The counter fc_calls is the number of calls into fontconfig's matching and listing functions
// during the timed frames (this program defines them itself, counting and forwarding); the steady
// state makes none.
#include <benchmark/benchmark.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <vector>

#include "core/QZRef.h"
#include "render/QZContainerView.h"
#include "render/QZText.h"
#include "render/QZWindow.h"
#include "tests/support/FontconfigCalls.h"

namespace {

constexpr int kTexts = 100;
constexpr int kWidth = 640;
constexpr int kHeight = 520;
constexpr int kOpacity = 200;
const QZTextShadow kShadow{true, 1, 1, QZColor{255, 0, 0, 0}, 160};

struct FontChoice {
    const char* name;  // as a widget names it
    const char* draw;  // the family it draws with
    bool bold;
    bool italic;
};
constexpr FontChoice kFonts[] = {
    {"Arial", "Liberation Sans", false, false},
    {"Times New Roman Bold", "Liberation Serif", true, false},
    {"Courier New Italic", "Liberation Mono", false, true},
    {"Liberation Sans", "Liberation Sans", false, false},
};

int SizeOf(int i) { return 11 + i % 4; }
QPoint PlaceOf(int i) { return QPoint(4 + (i % 4) * 160, 16 + (i / 4) * 20); }
QString TextOf(int i) { return QString::asprintf("Widget text %08d", i); }  // 20 characters
QColor ColorOf(int i) { return QColor((i * 37) % 256, (i * 91) % 256, 200, kOpacity); }

void CountFontconfig(benchmark::State& state, const qztest::FontconfigCalls& before) {
    state.counters["fc_calls"] = qztest::CountedFontconfigCalls().Total() - before.Total();
    // Everything counted before the timed frames (the font database, the first frames): shows that
    // the counting works.
    state.counters["fc_calls_before"] = before.Total();
    if (!qztest::FontconfigCallsAreCounted()) state.SetLabel("fontconfig calls not counted");
}

struct TextWindow {
    TextWindow() {
        window.Create();
        window.SetFrame(QRect(0, 0, kWidth, kHeight));
        for (int i = 0; i < kTexts; ++i) {
            auto text = QZRef<QZText>::Make(nullptr, nullptr);
            text->SetFont(QZString(kFonts[i % 4].name));
            text->SetSize(SizeOf(i));
            text->SetData(QZString(TextOf(i).toUtf8().constData()));
            const QColor color = ColorOf(i);
            text->SetColor(QZColor{255, color.red(), color.green(), color.blue()});
            text->SetShadow(kShadow);
            text->SetOpacity(kOpacity);
            text->SetPosition(PlaceOf(i));
            window.AddView(text.Get());
            texts.push_back(text);
        }
    }
    // What the window's render does before it presents: lay out, then draw the tree.
    void Frame(QImage& image) {
        QZContainerView* root = window.GetRootView();
        for (QZView* view : root->GetSubviews()) view->UpdateLayout();
        root->UpdateLayoutTree();
        image.fill(Qt::transparent);
        QPainter painter(&image);
        root->DrawTree(painter);
    }
    QZWindow window;
    std::vector<QZRef<QZText>> texts;
};

void BM_TextViews(benchmark::State& state) {
    TextWindow bench;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    bench.Frame(image);  // the first frame makes the fonts and shapes the texts
    const qztest::FontconfigCalls before = qztest::CountedFontconfigCalls();
    for (auto _ : state) bench.Frame(image);
    CountFontconfig(state, before);
}
BENCHMARK(BM_TextViews)->Unit(benchmark::kMicrosecond);

// One of the texts gets a new content every frame (measured and shaped again), as a clock does.
void BM_TextViewsOneChanging(benchmark::State& state) {
    TextWindow bench;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    bench.Frame(image);
    const qztest::FontconfigCalls before = qztest::CountedFontconfigCalls();
    int frame = 0;
    for (auto _ : state) {
        bench.texts[frame % kTexts]->SetData(QZString(TextOf(1000 + frame).toUtf8().constData()));
        ++frame;
        bench.Frame(image);
    }
    CountFontconfig(state, before);
}
BENCHMARK(BM_TextViewsOneChanging)->Unit(benchmark::kMicrosecond);

struct BareTexts {
    BareTexts() {
        for (int i = 0; i < kTexts; ++i) {
            const FontChoice& choice = kFonts[i % 4];
            QFont font(QString::fromLatin1(choice.draw));
            font.setPixelSize(SizeOf(i));
            font.setBold(choice.bold);
            font.setItalic(choice.italic);
            font.setHintingPreference(QFont::PreferNoHinting);
            font.setKerning(false);
            fonts.push_back(font);
            strings.push_back(TextOf(i));
            // The baseline where the text view puts it.
            baselines.push_back(QPointF(PlaceOf(i)));
        }
    }
    void Frame(QImage& image, bool shadow) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const QColor shadowColor(0, 0, 0, kOpacity * kShadow.opacity / 255);
        for (int i = 0; i < kTexts; ++i) {
            painter.setFont(fonts[i]);
            if (shadow) {
                painter.setPen(shadowColor);
                painter.drawText(baselines[i] + QPointF(kShadow.hOffset, kShadow.vOffset), strings[i]);
            }
            painter.setPen(ColorOf(i));
            painter.drawText(baselines[i], strings[i]);
        }
    }
    std::vector<QFont> fonts;
    std::vector<QString> strings;
    std::vector<QPointF> baselines;
};

void BM_BareDrawText(benchmark::State& state) {
    BareTexts bare;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    bare.Frame(image, true);
    const qztest::FontconfigCalls before = qztest::CountedFontconfigCalls();
    for (auto _ : state) bare.Frame(image, true);
    CountFontconfig(state, before);
}
BENCHMARK(BM_BareDrawText)->Unit(benchmark::kMicrosecond);

void BM_BareDrawTextNoShadow(benchmark::State& state) {
    BareTexts bare;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    bare.Frame(image, false);
    const qztest::FontconfigCalls before = qztest::CountedFontconfigCalls();
    for (auto _ : state) bare.Frame(image, false);
    CountFontconfig(state, before);
}
BENCHMARK(BM_BareDrawTextNoShadow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    if (!QFontDatabase::hasFamily("Liberation Sans")) {
        std::fprintf(stderr,
                     "bench_text: the Liberation fonts are not installed (scripts/install-deps.sh)\n");
        return 1;
    }
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
