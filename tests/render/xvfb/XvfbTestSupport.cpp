/*
 * Asks the X server over Qt's own xcb connection what it holds for a window, and copies the
 * answers into Qt and standard types. The shape and property queries send a request, block on its
 * reply, copy the data out and then free the reply. Without a connection or a reply they return an
 * empty vector, which a caller cannot tell from an empty answer. WaitFor keeps Qt's events moving
 * until the server's state has caught up.
 */
#include "tests/render/xvfb/XvfbTestSupport.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdlib>
#include <cstring>

namespace xvfbtest {

namespace {
xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The 0 is only_if_exists, so an unknown name is created on the server; XCB_ATOM_NONE therefore
// means a failed request.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}
}  // namespace

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QImage GrabFromServer(QWindow& window) {
    QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::vector<QRect> InputShapeOnServer(QWindow& window) {
    std::vector<QRect> rects;
    xcb_connection_t* c = Connection();
    if (c == nullptr) return rects;
    auto cookie = xcb_shape_get_rectangles(c, static_cast<xcb_window_t>(window.winId()), XCB_SHAPE_SK_INPUT);
    xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(c, cookie, nullptr);
    if (reply == nullptr) return rects;
    // Points into the reply, so the reply is freed after the loop.
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        rects.emplace_back(r[i].x, r[i].y, r[i].width, r[i].height);
    std::free(reply);
    return rects;
}

std::vector<std::string> AtomProperty(QWindow& window, const char* property) {
    std::vector<std::string> names;
    xcb_connection_t* c = Connection();
    if (c == nullptr) return names;
    // The 64 counts 32-bit units, so at most 64 atoms are read.
    auto cookie = xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()), Atom(c, property),
                                   XCB_ATOM_ATOM, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (reply == nullptr) return names;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 12 bytes make 3 atoms.
    const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        auto* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
        if (name == nullptr) continue;
        // The name has no terminating null, hence the explicit length.
        names.emplace_back(xcb_get_atom_name_name(name),
                           static_cast<size_t>(xcb_get_atom_name_name_length(name)));
        std::free(name);
    }
    std::free(reply);
    return names;
}

}  // namespace xvfbtest
