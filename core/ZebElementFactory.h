#pragma once
// ZebElementFactory: how the element objects get what draws them - the views of image, text and
// text-area elements, the widget window of a window element, and the fade and move animations of an
// element. The rendering layer installs its factory at start-up; until then the neutral factory makes
// nothing (null everywhere), and the elements keep their values themselves, so the core runs and
// tests without a display.
// Thread: the user-interface thread.
#include "core/QZRef.h"
#include "core/ZebElementAnimation.h"
#include "core/ZebElementWindow.h"
#include "core/ZebImageElementView.h"
#include "core/ZebTextAreaElementView.h"
#include "core/ZebTextElementView.h"

class ZebObject;
class ZebObjWindow;

class ZebElementFactory {
public:
    virtual ~ZebElementFactory() = default;

    // A view for the element, in no window yet; null when none can be made.
    virtual QZRef<ZebImageElementView> CreateImageView(ZebObject& owner) = 0;
    virtual QZRef<ZebTextElementView> CreateTextView(ZebObject& owner) = 0;
    virtual QZRef<ZebTextAreaElementView> CreateTextAreaView(ZebObject& owner) = 0;
    // The element's widget window, created hidden; null when none can be made.
    virtual ZebElementWindowPtr CreateWidgetWindow(ZebObjWindow& element) = 0;
    // An animation of the element, not started, holding the caller's reference; it refers to the
    // element, which must outlive it. The fade eases the element's opacity from `from` to `to`, the
    // move its offsets; a duration of 0 or less ends at the first step with the end value.
    virtual QZRef<ZebElementAnimation> CreateFade(ZebObject& element, int from, int to, int durationMs,
                                                  int easing) = 0;
    virtual QZRef<ZebElementAnimation> CreateMove(ZebObject& element, int fromX, int fromY, int toX, int toY,
                                                  int durationMs, int easing) = 0;
};

// Installs the factory (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetElementFactory(ZebElementFactory* factory) noexcept;
// The installed factory, or the neutral one.
ZebElementFactory& ZebGetElementFactory() noexcept;
