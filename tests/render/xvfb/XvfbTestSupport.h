#pragma once
// Helpers of the X11 tests: why they skip, waiting on the event loop, and what the X server says
// about a window (its pixels, its input shape, its properties).
#include <QImage>
#include <QRect>
#include <functional>
#include <string>
#include <vector>

class QWindow;

namespace xvfbtest {

// Empty when the tests run on a private Xvfb, else the reason they skip.
const std::string& SkipReason();

// Runs the event loop until the condition holds or the time is up; whether it held.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// The window's pixels as the X server holds them, premultiplied ARGB32.
QImage GrabFromServer(QWindow& window);

// The window's input shape as the X server holds it.
std::vector<QRect> InputShapeOnServer(QWindow& window);

// The atoms of a window property, by name ("_NET_WM_STATE").
std::vector<std::string> AtomProperty(QWindow& window, const char* property);

}  // namespace xvfbtest

#define QZ_SKIP_WITHOUT_XVFB()                                                       \
    do {                                                                             \
        if (!xvfbtest::SkipReason().empty()) GTEST_SKIP() << xvfbtest::SkipReason(); \
    } while (0)
