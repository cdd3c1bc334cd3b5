/*
 * Turns script-side numbers into the integers the rendering layer takes and hands them to an
 * element's view or widget window. Each call looks the target up afresh and silently returns when
 * it is missing or of another kind. Fades and view moves are given milliseconds, while slides and
 * window moves pass their tenths on unconverted.
 */
#include "script/ZebElementForwarders.h"

#include <algorithm>
#include <cmath>

#include "core/ZebObject.h"
#include "core/ZebWindowElement.h"
#include "render/QZImage.h"
#include "render/QZText.h"
#include "render/QZView.h"
#include "render/QZWidgetWindow.h"

namespace {

// The milliseconds of a duration in tenths (0: one tenth).
int Milliseconds(int tenths) { return (tenths == 0 ? 1 : tenths) * 100; }

// A coordinate's whole part, held to a range any screen and every sum of offsets fits in.
int Coordinate(double value) {
    constexpr double kLimit = 1 << 24;
    // NaN would pass through the clamp, and converting it to int is undefined, so it becomes 0, as
    // do the infinities. Otherwise -3.7 gives -3.
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(std::trunc(value), -kLimit, kLimit));
}

// An opacity from a fraction 0 to 1, truncated.
int Opacity(double fraction) {
    if (!std::isfinite(fraction)) return 0;
    return static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 255.0);
}

template <class View>
View* ViewOf(ZebObject& element) {
    // Gives null both for an element without a view and for a view of another type.
    return dynamic_cast<View*>(element.GetView());
}

}  // namespace

void ZebSlideImage(ZebObject& element, int directions, int percent, int tenths) {
    if (QZImage* image = ViewOf<QZImage>(element)) {
        // The slide draws the window as it runs, so this reference holds the view until the call
        // returns.
        const QZRef<QZView> hold(image);
        image->Slide(directions, percent, tenths);
    }
}

void ZebSlideText(ZebObject& element, int directions, int percent, int tenths) {
    if (QZText* text = ViewOf<QZText>(element)) {
        const QZRef<QZView> hold(text);
        text->Slide(directions, percent, tenths);
    }
}

void ZebReloadImage(ZebObject& element) {
    if (QZImage* image = ViewOf<QZImage>(element)) image->Reload(false);
}

void ZebFadeElement(ZebObject& element, double from, double to, int tenths) {
    if (QZView* view = ViewOf<QZView>(element)) {
        const QZRef<QZView> hold(view);
        // Fractions 1.0 and 0.5 with tenths 0 become a fade from 255 to 127 over 100 ms.
        view->FadeTo(Opacity(from), Opacity(to), Milliseconds(tenths));
    }
}

void ZebMoveElementTo(ZebObject& element, double x, double y, int tenths) {
    if (QZView* view = ViewOf<QZView>(element)) {
        const QZRef<QZView> hold(view);
        view->MoveTo(Coordinate(x), Coordinate(y), Milliseconds(tenths));
    }
}

void ZebMoveWindowTo(ZebWindowElement& window, double x, double y, int tenths) {
    if (QZWidgetWindow* widgetWindow = QZWidgetWindow::Of(&window))
        widgetWindow->AnimatedMoveTo(Coordinate(x), Coordinate(y), tenths);
}
