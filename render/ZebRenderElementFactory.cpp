/*
 * Builds the concrete views, widget windows and animations behind the core's abstract element
 * interfaces. Views are made for their owner; a fade or move is given the element together with a
 * plain function that sets the opacity or the offsets on it. The core reaches the factory through
 * the pointer that the install function registers.
 */
#include "render/ZebRenderElementFactory.h"

#include "core/ZebObject.h"
#include "render/FadeAnimation.h"
#include "render/MoveAnimation.h"
#include "render/QZImage.h"
#include "render/QZText.h"
#include "render/QZTextArea.h"
#include "render/QZWidgetWindow.h"

namespace {

void SetElementOpacity(ZebObject& element, int opacity) { element.SetOpacity(opacity); }

void SetElementOffsets(ZebObject& element, int x, int y) {
    element.SetHOffset(x);
    element.SetVOffset(y);
}

}  // namespace

QZRef<ZebImageElementView> ZebRenderElementFactory::CreateImageView(ZebObject& owner) {
    return QZRef<QZImage>::Make(&owner, nullptr);
}

QZRef<ZebTextElementView> ZebRenderElementFactory::CreateTextView(ZebObject& owner) {
    return QZRef<QZText>::Make(&owner, nullptr);
}

QZRef<ZebTextAreaElementView> ZebRenderElementFactory::CreateTextAreaView(ZebObject& owner) {
    return QZRef<QZTextArea>::Make(&owner, nullptr);
}

ZebElementWindowPtr ZebRenderElementFactory::CreateWidgetWindow(ZebObjWindow& element) {
    return ZebCreateWidgetWindow(element);
}

QZRef<ZebElementAnimation> ZebRenderElementFactory::CreateFade(ZebObject& element, int from, int to,
                                                               int durationMs, int easing) {
    // SetElementOpacity is passed as a function, so the template can be told how an opacity
    // reaches a ZebObject.
    return QZRef<FadeAnimation<ZebObject>>::Make(from, to, element, durationMs, easing, &SetElementOpacity);
}

QZRef<ZebElementAnimation> ZebRenderElementFactory::CreateMove(ZebObject& element, int fromX, int fromY,
                                                               int toX, int toY, int durationMs, int easing) {
    return QZRef<MoveAnimation<ZebObject>>::Make(fromX, fromY, toX, toY, element, durationMs, easing,
                                                 &SetElementOffsets);
}

void ZebInstallRenderElementFactory() {
    // Built on the first call and kept until the process exits, so the registered pointer stays
    // valid; a second call registers the same object.
    static ZebRenderElementFactory factory;
    ZebSetElementFactory(&factory);
}
