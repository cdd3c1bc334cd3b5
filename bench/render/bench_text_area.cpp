// Typing into a text area that holds 100 KB of text: 10 000 characters, one key at a time, each
// through the whole path a real key takes (the key press and release events of the window, the
// element's key events, the editor, the caret restart) followed by the render that shows it (layout,
// drawing of what changed, the caret and the scroll bar, present). The caret sits in the middle of
// the text, so every key moves everything after it. The peer inserts the same characters one by one
// with QTextCursor into a bare QTextDocument holding the same text (no layout, no drawing).
//
// Two ways of typing: lines of some 70 characters, each ended with Return (/0, how text is typed),
// and one paragraph that grows by all 10 000 characters (/1, the worst case: every key lays out a
// paragraph of up to 10 KB again). Besides, the halves of a key: its events and the editing without
// the render, and the render alone (what a caret blink costs).
//
// Reported per key (us_per_key, over the 10 000 keys of one iteration); quote the medians of
// repeated runs (--benchmark_repetitions=5).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdlib>
#include <memory>

#include "core/QZRef.h"
#include "core/ZebObject.h"
#include "render/QZTextArea.h"
#include "render/QZWindow.h"
#include "render/ZebElementEvents.h"
#include "render/ZebQtString.h"

namespace {

constexpr int kTextBytes = 100 * 1024;
constexpr int kKeys = 10000;
// What is typed, line by line or as one paragraph.
const QString kTypedLines =
    QStringLiteral("the quick brown fox jumps over the lazy dog and types on and on\n");
const QString kTypedParagraph =
    QStringLiteral("the quick brown fox jumps over the lazy dog and types on and on ");

QChar Typed(const benchmark::State& state, int i) {
    const QString& typed = state.range(0) == 0 ? kTypedLines : kTypedParagraph;
    return typed.at(i % typed.size());
}

// Prose in paragraphs of some 300 to 700 characters, the same in every run.
QString HundredKilobytes() {
    static const char* const words[] = {"widget", "window",    "text", "area", "engine", "caret", "scroll",
                                        "line",   "paragraph", "of",   "the",  "and",    "draws", "types"};
    QString text;
    unsigned seed = 12345;
    qsizetype paragraphStart = 0;
    while (text.size() < kTextBytes) {
        seed = seed * 1103515245u + 12345u;
        text += QLatin1String(words[(seed >> 16) % std::size(words)]);
        if (text.size() - paragraphStart > 300 + static_cast<qsizetype>((seed >> 8) % 400)) {
            text += u'\n';
            paragraphStart = text.size();
        } else {
            text += u' ';
        }
    }
    return text;
}

// Microseconds per key: the inverse of keys per microsecond over the timed part.
void CountPerKey(benchmark::State& state) {
    state.counters["us_per_key"] = benchmark::Counter(
        kKeys / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Raises nothing, as a widget without key actions would, but goes through the call.
class CountingEvents final : public ZebElementEvents {
public:
    bool TriggerEvent(ZebObject*, const QZString&, bool) override {
        ++triggered;
        return false;
    }
    bool ShowAboutBox() override { return false; }
    long triggered = 0;
};

struct TypingWindow {
    TypingWindow() : previous(ZebSetElementEvents(&events)) {
        element.SetName(QZString("field"));
        window.Create();
        window.SetFrame(QRect(0, 0, 400, 300));
        area = QZRef<QZTextArea>::Make(&element, nullptr);
        area->SetPosition(QPoint(0, 0));
        area->SetWidth(400);
        area->SetHeight(300);
        area->SetBgColor(QZColor{255, 255, 255, 255});
        area->SetData(ZebFromQString(HundredKilobytes()));
        window.AddView(area.Get());
        window.Render();
        window.SetKeyFocusView(area.Get());
        area->Select(kTextBytes / 2, kTextBytes / 2);
        window.Render();
    }
    ~TypingWindow() { ZebSetElementEvents(previous); }

    void Key(QChar c, bool render = true) {
        int key = Qt::Key_A + (c.unicode() - u'a');
        QString text(c);
        if (c == u' ') key = Qt::Key_Space;
        if (c == u'\n') {
            key = Qt::Key_Return;
            text = QStringLiteral("\r");
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window.GetSurface(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window.GetSurface(), &release);
        // What the posted render request does once the key's events are handled.
        if (render) window.RenderIfDirty();
    }

    CountingEvents events;
    ZebElementEvents* previous;
    ZebObject element;
    QZWindow window;
    QZRef<QZTextArea> area;
};

void BM_TextAreaTyping(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<TypingWindow>();
        const int before = bench->area->GetData().GetByteLength();
        state.ResumeTiming();
        for (int i = 0; i < kKeys; ++i) bench->Key(Typed(state, i));
        state.PauseTiming();
        const bool complete = bench->area->GetData().GetByteLength() == before + kKeys;
        bench.reset();
        if (!complete) {
            state.SkipWithError("keys were lost");
            break;
        }
        state.ResumeTiming();
    }
    CountPerKey(state);
}
BENCHMARK(BM_TextAreaTyping)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TextAreaKeysWithoutRender(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<TypingWindow>();
        state.ResumeTiming();
        for (int i = 0; i < kKeys; ++i) bench->Key(Typed(state, i), false);
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    CountPerKey(state);
}
BENCHMARK(BM_TextAreaKeysWithoutRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TextAreaRenderOnly(benchmark::State& state) {
    TypingWindow bench;
    for (auto _ : state) {
        bench.area->SetNeedsDisplay(true);
        bench.window.RenderIfDirty();
    }
}
BENCHMARK(BM_TextAreaRenderOnly)->Unit(benchmark::kMicrosecond);

void BM_BareDocumentInsert(benchmark::State& state) {
    const QString text = HundredKilobytes();
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<QTextDocument>();
        document->setPlainText(text);
        QTextCursor cursor(document.get());
        cursor.setPosition(kTextBytes / 2);
        state.ResumeTiming();
        for (int i = 0; i < kKeys; ++i) cursor.insertText(QString(Typed(state, i)));
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    CountPerKey(state);
}
BENCHMARK(BM_BareDocumentInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The scroll bar is drawn by the application's style.
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
