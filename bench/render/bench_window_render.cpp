// The cost of one frame of a 400x400 widget window holding 20 views (images and filled rectangles, one
// of them a translucent backdrop over the whole window):
// lay out, draw and present, against the limit, filling a 400x400 image and presenting it once. Also
// the cost of one step of a fade of that window (a change of the constant alpha) and the frames per
// second a real 350 ms fade reaches. Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise (under xcb the presents go to a real X server).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <cstdlib>
#include <vector>

#include "core/QZRef.h"
#include "render/QZLayeredSurface.h"
#include "render/QZView.h"
#include "render/QZWindow.h"

namespace {

constexpr int kSide = 400;
constexpr int kViews = 20;

// A picture drawn at its natural size, as image views draw.
class PictureView final : public QZView {
public:
    explicit PictureView(const QImage& picture) : m_picture(picture) {}
    QSize GetIntrinsicSize() override { return m_picture.size(); }
    void Draw(QPainter& painter) override {
        painter.setOpacity(GetOpacity() / 255.0);
        painter.drawImage(GetFrame().topLeft(), m_picture);
    }

private:
    ~PictureView() override = default;
    QImage m_picture;
};

// A filled rectangle, as the rectangle views draw: its colour's alpha scaled by the view's opacity.
class ShapeView final : public QZView {
public:
    ShapeView(QSize size, QColor color) : m_size(size), m_color(color) {}
    QSize GetIntrinsicSize() override { return m_size; }
    void Draw(QPainter& painter) override {
        QColor color = m_color;
        color.setAlpha(m_color.alpha() * GetOpacity() / 255);
        painter.fillRect(GetFrame(), color);
    }

private:
    ~ShapeView() override = default;
    QSize m_size;
    QColor m_color;
};

QImage MakePicture(int side, int seed) {
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 200, 230, 255));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 200, 230, 90));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, side, side);
    return picture;
}

// A window of 400x400 holding the 20 views, shown.
struct BenchWindow {
    BenchWindow() {
        window.Create();
        QZRef<QZView> background = QZRef<ShapeView>::Make(QSize(kSide, kSide), QColor(20, 20, 30, 200));
        background->SetPosition(QPoint(0, 0));
        window.AddView(background.Get());
        views.push_back(background);
        for (int i = 1; i < kViews; ++i) {
            QZRef<QZView> view =
                i % 2 == 0 ? QZRef<QZView>(QZRef<PictureView>::Make(MakePicture(96, i)))
                           : QZRef<QZView>(QZRef<ShapeView>::Make(QSize(120, 60), QColor(250, 120, 40, 160)));
            view->SetPosition(QPoint((i * 53) % (kSide - 120), (i * 71) % (kSide - 96)));
            window.AddView(view.Get());
            views.push_back(view);
        }
        window.SetFrame(QRect(100, 100, kSide, kSide));
        window.Render();
        window.ShowWindow(true);
    }
    QZWindow window;
    std::vector<QZRef<QZView>> views;
};

class NullClient final : public QZLayeredSurface::Client {
public:
    void OnSurfaceGeometryChanged(const QRect&) override {}
    bool OnSurfaceInput(QEvent*) override { return false; }
    void OnSurfaceCloseRequested() override {}
};

void BM_BarePresent(benchmark::State& state) {
    NullClient client;
    QZLayeredSurface surface(client);
    // Two images in turn, as the window renders, so neither side pays for allocations.
    QImage images[2] = {QImage(kSide, kSide, QImage::Format_ARGB32_Premultiplied),
                        QImage(kSide, kSide, QImage::Format_ARGB32_Premultiplied)};
    images[1].fill(0);
    surface.Present(QPoint(100, 100), images[1], 255);
    surface.ShowSurface();
    int shade = 0;
    for (auto _ : state) {
        QImage& image = images[shade & 1];
        image.fill(qRgba(shade, 0, 0, 255));
        shade = (shade + 1) & 0xFF;
        surface.Present(QPoint(100, 100), image, 255);
    }
}
BENCHMARK(BM_BarePresent)->Unit(benchmark::kMicrosecond);

void BM_FullFrame(benchmark::State& state) {
    BenchWindow bench;
    int opacity = 255;
    for (auto _ : state) {
        // One change per frame, as a script or an animation makes between two renders.
        opacity = opacity == 255 ? 254 : 255;
        bench.views[3]->SetOpacity(opacity);
        bench.window.Render();
    }
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond);

void BM_FadeStep(benchmark::State& state) {
    BenchWindow bench;
    int opacity = 0;
    for (auto _ : state) {
        opacity = (opacity + 7) % 256;
        bench.window.SetOpacity(opacity == 0 ? 1 : opacity);
    }
}
BENCHMARK(BM_FadeStep)->Unit(benchmark::kMicrosecond);

// A whole fade in and out on the real clock; the fade steps no faster than the shortest timer period.
void BM_FadeFramesPerSecond(benchmark::State& state) {
    BenchWindow bench;
    QZLayeredSurface* surface = bench.window.GetSurface();
    double frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        const int before = surface->FlushCount();
        QElapsedTimer timer;
        timer.start();
        bench.window.FadeOut();
        bench.window.FadeIn();
        seconds += timer.nsecsElapsed() / 1e9;
        // Each step changes the constant alpha, which shows the kept image again.
        frames += surface->FlushCount() - before;
    }
    state.counters["fps"] = frames > 0 && seconds > 0 ? frames / seconds : 0;
}
BENCHMARK(BM_FadeFramesPerSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
