// The image view against Qt alone, on the same input in the same run:
// - loading a 1024 x 1024 PNG through QZImage with a colour effect (read, decode, recolour once,
//   premultiply), against QImageReader decoding the same file;
// - drawing 20 scaled, rotated, half-opaque image views into a 400 x 400 window image, against the
//   bare QPainter calls with the same transforms on pictures scaled beforehand.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

#include "core/QZRef.h"
#include "render/QZContainerView.h"
#include "render/QZImage.h"
#include "render/QZWindow.h"

namespace {

// Times loading and drawing of images, each through the project's view classes and through plain
// Qt. MakePicture draws every input from a side length and a seed, so equal arguments give both
// sides of a pair the same picture. The loading pair shares one PNG, which File writes on its
// first call, while the drawing pair shares the table from Placements. Files, views and scaled
// copies are prepared ahead of the loops and stay out of the times. main creates the QApplication
// before any benchmark runs, as Qt's windows require.
constexpr int kSide = 400;
constexpr int kViews = 20;

// A widget-like picture: soft gradients, round shapes with antialiased edges, transparent corners.
QImage MakePicture(int side, int seed) {
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, side, side);
    ground.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 180, 230));
    ground.setColorAt(1, QColor::fromHsv((seed * 37 + 140) % 360, 200, 120, 200));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(0, 0, side, side), side / 8.0, side / 8.0);
    for (int i = 0; i < 12; ++i) {
        // The multipliers and remainders scatter the spots without a random generator, so every
        // run draws the same picture. For side 1024 and i = 1 the centre is 1024 * 53 / 97 = 559.5
        // across and 1024 * 29 / 89 = 333.7 down.
        const QPointF centre(side * ((i * 53) % 97) / 97.0, side * ((i * 29) % 89) / 89.0);
        QRadialGradient spot(centre, side / 6.0);
        spot.setColorAt(0, QColor::fromHsv((seed * 11 + i * 30) % 360, 160, 255, 220));
        // The outer stop keeps the hue and drops only the alpha to 0, so a spot fades out without
        // a visible rim.
        spot.setColorAt(1, QColor::fromHsv((seed * 11 + i * 30) % 360, 160, 255, 0));
        painter.setBrush(spot);
        painter.drawEllipse(centre, side / 6.0, side / 6.0);
    }
    return picture;
}

// Owns the folder as well as the path: QTemporaryDir deletes its folder when destroyed, so this
// object must outlive every read of the picture.
struct PictureFile {
    PictureFile() {
        path = dir.filePath(QStringLiteral("picture.png"));
        MakePicture(1024, 3).save(path, "PNG");
    }
    QTemporaryDir dir;
    QString path;
};

PictureFile& File() {
    static PictureFile file;
    return file;
}

void BM_BareDecode(benchmark::State& state) {
    const QString path = File().path;
    for (auto _ : state) {
        QImageReader reader(path);
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond);

// kind 0: HSL adjustment (hue, saturation and lightness); kind 1: colorize.
void BM_LoadWithEffect(benchmark::State& state) {
    auto image = QZRef<QZImage>::Adopt(new QZImage());
    image->SetSrc(QZString(File().path.toUtf8().constData()));
    // The effect is chosen once, before the loop, so the timed part is Reload and the check after
    // it, which expects the picture to be loaded as soon as Reload returns.
    if (state.range(0) == 0) {
        image->SetHSLAdjustment(40, 20, -10);
    } else {
        image->SetColorize(QZColor{255, 200, 120, 40});
    }
    for (auto _ : state) {
        image->Reload(true);
        if (!image->IsLoaded()) state.SkipWithError("not loaded");
    }
}
BENCHMARK(BM_LoadWithEffect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Where the 20 pictures go, how large and how turned.
struct Placement {
    // The centre of the picture, not its top left corner; BM_BareDrawCalls subtracts half the size
    // to get the corner.
    QPoint position;
    QSize size;
    float rotation;
};

std::vector<Placement> Placements() {
    std::vector<Placement> placements;
    // Positions stay within 40 to 359 on both axes, and rotations run from -170 to 153 degrees.
    // For i = 5 the entry is position (75, 305), size 70 x 74 and rotation 85 - 170 = -85.
    for (int i = 0; i < kViews; ++i)
        placements.push_back({QPoint(40 + (i * 71) % (kSide - 80), 40 + (i * 53) % (kSide - 80)),
                              QSize(60 + (i % 4) * 10, 50 + (i % 3) * 12),
                              static_cast<float>(i * 17 % 360 - 170)});
    return placements;
}

void BM_DrawImageViews(benchmark::State& state) {
    QTemporaryDir dir;
    QZWindow window;
    window.Create();
    window.SetFrame(QRect(0, 0, kSide, kSide));
    std::vector<QZRef<QZImage>> views;
    const std::vector<Placement> placements = Placements();
    for (int i = 0; i < kViews; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
        MakePicture(96, i).save(path, "PNG");
        auto view = QZRef<QZImage>::Adopt(new QZImage(nullptr, nullptr));
        view->SetSrc(QZString(path.toUtf8().constData()));
        view->SetPosition(placements[i].position);
        view->SetWidth(placements[i].size.width());
        view->SetHeight(placements[i].size.height());
        view->SetRotation(placements[i].rotation);
        view->SetOpacity(128);
        window.AddView(view.Get());
        views.push_back(view);
    }
    QImage target(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // Layout is brought up to date once here, so the loop times DrawTree without this call.
    window.GetRootView()->UpdateLayoutTree();
    for (auto _ : state) {
        // Without clearing, the half-opaque pictures would pile up from one iteration to the next.
        target.fill(Qt::transparent);
        QPainter painter(&target);
        window.GetRootView()->DrawTree(painter);
    }
}
BENCHMARK(BM_DrawImageViews)->Unit(benchmark::kMicrosecond);

void BM_BareDrawCalls(benchmark::State& state) {
    const std::vector<Placement> placements = Placements();
    std::vector<QImage> scaled;
    std::vector<QPointF> centres;
    for (int i = 0; i < kViews; ++i) {
        const Placement& p = placements[i];
        // Scaling happens here, outside the loop, so the timed calls only rotate, blend and copy
        // pixels.
        scaled.push_back(MakePicture(96, i).scaled(p.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // The view's offsets name its centre once it is rotated.
        centres.push_back(QPointF(p.position));
    }
    QImage target(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        QPainter painter(&target);
        for (int i = 0; i < kViews; ++i) {
            const Placement& p = placements[i];
            painter.save();
            painter.setOpacity(128 / 255.0);
            painter.translate(centres[i]);
            painter.rotate(p.rotation);
            // Moving the origin to the centre, rotating and moving back turns the picture about
            // its own centre. save and restore keep one picture's transform from carrying over to
            // the next.
            painter.translate(-centres[i]);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(
                QPoint(p.position.x() - p.size.width() / 2, p.position.y() - p.size.height() / 2),
                scaled[static_cast<std::size_t>(i)]);
            painter.restore();
        }
    }
}
BENCHMARK(BM_BareDrawCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication removes the Qt options it recognises from argc and argv, so they do not reach
    // the check for unrecognized arguments below.
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
