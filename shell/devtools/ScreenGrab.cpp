// Saves what the X display shows (the whole root window, as the compositor drew it) as a PNG: the
// picture `bash dev.sh run` takes on a machine without a display of its own.
//
//     quillomatics_screengrab <output.png>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillomatics_screengrab <output.png>\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage picture = screen != nullptr ? screen->grabWindow(0).toImage() : QImage();
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "could not grab or save the screen\n");
        return 1;
    }
    return 0;
}
