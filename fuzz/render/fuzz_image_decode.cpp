// Any bytes handed to an image view as its picture file must neither crash it nor get past the
// pixel cap: the view loads them (or the missing-image picture), recolours, draws and hit-tests the
// result, and steps an animation through all its frames. The first byte picks the view's settings.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "core/QZRef.h"
#include "fuzz/support/FuzzFolders.h"
#include "render/QZImage.h"
#include "render/ZebImageDecoder.h"

namespace {

QString* g_path = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Everything the run writes stays in one temporary folder, removed at exit (after the
    // application, which is destroyed first): the picture file, and the runtime folder Qt makes
    // when the session names none.
    static QTemporaryDir dir;
    FuzzUsePrivateRuntimeFolder(dir);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_image_decode";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    static QString path = dir.filePath(QStringLiteral("picture"));
    g_path = &path;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || g_path == nullptr) return 0;
    const std::uint8_t options = data[0];
    {
        std::ofstream file(g_path->toStdString(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    auto image = QZRef<QZImage>::Adopt(new QZImage());
    if (options & 0x01) image->SetColorize(QZColor{255, 200, 80, 30});
    if (options & 0x02) image->SetHSLTinting(QZHSL{200, 60, -20});
    if (options & 0x04) image->SetHSLAdjustment(-90, 40, 30);
    if (options & 0x08) image->SetFillMode(QZImage::kFillTile);
    if (options & 0x10) image->SetRotation(33);
    if (options & 0x20) {
        image->SetWidth(1 + (options >> 6) * 20);
        image->SetHeight(48);
    }
    image->SetSrc(QZString(g_path->toUtf8().constData()));

    const QSize natural = image->GetIntrinsicSize();
    const QSize bitmap = image->GetBitmapSize();
    if (static_cast<std::int64_t>(natural.width()) * natural.height() > kZebMaxImagePixels ||
        static_cast<std::int64_t>(bitmap.width()) * bitmap.height() > kZebMaxImagePixels)
        std::abort();
    if (!image->IsLoaded()) std::abort();  // a failure shows the missing-image picture
    const auto frames = static_cast<std::size_t>(image->GetFrameCount());
    if (frames > 1 && image->GetFrameDelays().size() != frames) std::abort();

    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    const std::size_t steps = std::max<std::size_t>(1, std::min<std::size_t>(frames, 8));
    for (std::size_t step = 0; step < steps; ++step) {
        painter.save();
        image->UpdateLayout();
        image->Draw(painter);
        painter.restore();
        image->HitTest(3, 3);
        image->HitTest(natural.width() / 2, natural.height() / 2);
        if (!image->NextFrame()) break;
    }
    return 0;
}
