/*
 * Answers with the installed query when there is one, and otherwise asks the X server over Qt's
 * own connection. Without an application object, X11, a screen or a reply it reports false, the
 * same as Caps Lock being off.
 */
#include "render/ZebCapsLockState.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

namespace {

ZebCapsLockQuery g_query = nullptr;

bool X11CapsLockOn() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) return false;
    // The pointer query answers the modifier state as the server holds it now.
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (reply == nullptr) return false;
    // The mask also holds other modifiers and pressed mouse buttons, so only the Lock bit is
    // tested.
    const bool on = (reply->mask & XCB_MOD_MASK_LOCK) != 0;
    std::free(reply);
    return on;
}

}  // namespace

bool ZebIsCapsLockOn() { return g_query != nullptr ? g_query() : X11CapsLockOn(); }

ZebCapsLockQuery ZebSetCapsLockQuery(ZebCapsLockQuery query) {
    const ZebCapsLockQuery previous = g_query;
    g_query = query;
    return previous;
}
