#pragma once
// ZebRenderElementFactory: the rendering layer's element factory - image, text and text-area views
// and widget windows for the element objects, and their fades and moves as animations of this
// layer. The application installs it at start-up with ZebInstallRenderElementFactory; tests
// install their own instance.
// Thread: the user-interface thread.
#include "core/ZebElementFactory.h"

class ZebRenderElementFactory final : public ZebElementFactory {
public:
    QZRef<ZebImageElementView> CreateImageView(ZebObject& owner) override;
    QZRef<ZebTextElementView> CreateTextView(ZebObject& owner) override;
    QZRef<ZebTextAreaElementView> CreateTextAreaView(ZebObject& owner) override;
    ZebElementWindowPtr CreateWidgetWindow(ZebObjWindow& element) override;
    QZRef<ZebElementAnimation> CreateFade(ZebObject& element, int from, int to, int durationMs,
                                          int easing) override;
    QZRef<ZebElementAnimation> CreateMove(ZebObject& element, int fromX, int fromY, int toX, int toY,
                                          int durationMs, int easing) override;
};

// Installs the process's one rendering factory for the element objects.
void ZebInstallRenderElementFactory();
