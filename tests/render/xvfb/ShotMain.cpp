// Photographs a widget window over another window on a private Xvfb with the xcompmgr compositor,
// so the picture shows true transparency: a translucent shape with the window below shining
// through it, and fully transparent parts that show the window below unchanged.
// usage: render_xvfb_shot <output.png>
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "core/QZRef.h"
#include "render/QZView.h"
#include "render/QZWindow.h"
#include "tests/render/xvfb/XvfbServer.h"

namespace {

// The window below: a checkerboard with a label, so transparency is plain to see.
class BelowWindow final : public QRasterWindow {
protected:
    // x and y are multiples of cell, so (x + y) / cell is column plus row, and its parity
    // alternates the colours: (32, 0) gives 1, light grey, and (32, 32) gives 2, blue.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int cell = 32;
        for (int y = 0; y < height(); y += cell)
            for (int x = 0; x < width(); x += cell)
                painter.fillRect(x, y, cell, cell,
                                 ((x + y) / cell) % 2 ? QColor(236, 236, 236) : QColor(70, 110, 170));
        painter.setPen(Qt::black);
        painter.setFont(QFont("DejaVu Sans", 22, QFont::Bold));
        painter.fillRect(24, 24, 360, 44, Qt::white);
        painter.drawText(QRect(24, 24, 360, 44), Qt::AlignCenter, "The window below");
    }
};

// A translucent rounded panel with an opaque disc and a half-transparent caption.
class ShapeView final : public QZView {
public:
    ShapeView() = default;
    QSize GetIntrinsicSize() override { return QSize(440, 300); }
    void Draw(QPainter& painter) override {
        painter.setRenderHint(QPainter::Antialiasing);
        // Shapes are placed relative to the frame, not to the window's corner. The panel is inset
        // by 20 on each side, so of 440 x 300 it covers 400 x 260 and leaves a border where
        // nothing is drawn.
        const QRect frame = GetFrame();
        QPainterPath panel;
        panel.addRoundedRect(QRectF(frame).adjusted(20, 20, -20, -20), 36, 36);
        QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
        gradient.setColorAt(0, QColor(220, 40, 60, 170));
        gradient.setColorAt(1, QColor(250, 170, 30, 110));
        painter.fillPath(panel, gradient);
        painter.setBrush(QColor(30, 30, 30));
        // fillPath uses no pen, but drawEllipse would outline the disc with the current one; the
        // pen set after it colours the text.
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(frame.x() + 120, frame.y() + 150), 60, 60);
        painter.setPen(QColor(255, 255, 255, 140));
        painter.setFont(QFont("DejaVu Sans", 26, QFont::Bold));
        painter.drawText(frame.adjusted(200, 0, -30, 0), Qt::AlignVCenter | Qt::AlignLeft, "50%\nalpha");
    }

private:
    // Private, so the view cannot live on the stack or be deleted directly; main holds it through
    // QZRef.
    ~ShapeView() override = default;
};

// Counts only the sleeps, so it lasts at least the given time: 500 makes 25 rounds, each handling
// events before it sleeps 20 ms.
void Pump(int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 20) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    // Declared first so that it is destroyed last, after the windows, the application and the
    // compositor that depend on it.
    xvfbtest::XvfbServer server("1024x640x24");
    if (!server.IsRunning()) {
        std::fprintf(stderr, "%s\n", server.Error().c_str());
        return 2;
    }
    ::setenv("DISPLAY", server.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::string compositor = xvfbtest::FindProgram("xcompmgr");
    if (compositor.empty()) {
        std::fprintf(stderr, "xcompmgr is not installed (package xcompmgr)\n");
        return 2;
    }
    // Started after DISPLAY is set, since a child gets the environment as it stands at the spawn.
    xvfbtest::ChildProcess xcompmgr({compositor});
    QApplication app(argc, argv);

    BelowWindow below;
    below.setFlags(Qt::Window | Qt::FramelessWindowHint);
    below.setGeometry(0, 0, 1024, 640);
    below.show();
    Pump(500);

    QZWindow window;
    window.Create();
    QZRef<QZView> shape = QZRef<ShapeView>::Make();
    shape->SetPosition(QPoint(0, 0));
    window.AddView(shape.Get());
    // Centres the 440 x 300 shape on the 1024 x 640 screen: (1024 - 440) / 2 = 292 and (640 - 300)
    // / 2 = 170.
    window.SetFrame(QRect(292, 170, 1, 1));
    window.FadeIn();
    Pump(1500);

    // Window 0 stands for the whole screen, so the picture holds both windows.
    const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "could not grab or save the screen\n");
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return 0;
}
