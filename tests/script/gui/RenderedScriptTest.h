#pragma once
// The fixture of the element-class tests that need real views: the rendering layer's element
// factory (image and text views, widget windows), its redraw pass (still counted) and a manual clock
// installed for each test, so elements made by scripts draw into real views and windows, and
// animations run through their time at once; the milliseconds an animation slept are what the clock
// advanced. A test may make the text areas' views
// itself (textAreaViews).
// The engine's headers before Qt's, whose keyword macros would break them.
#include <jsapi.h>
#include <jsfriendapi.h>

#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "ScriptTestSupport.h"
#include "core/ZebElementFactory.h"
#include "platform/ZebClockManual.h"
#include "render/ZebRenderElementFactory.h"
#include "render/ZebWindowPass.h"

namespace script_test {

// The rendering layer's factory, but for the text areas' views when a test makes them.
class TestElementFactory final : public ZebElementFactory {
public:
    QZRef<ZebImageElementView> CreateImageView(ZebObject& owner) override {
        return m_render.CreateImageView(owner);
    }
    QZRef<ZebTextElementView> CreateTextView(ZebObject& owner) override {
        return m_render.CreateTextView(owner);
    }
    QZRef<ZebTextAreaElementView> CreateTextAreaView(ZebObject& owner) override {
        return textAreaViews ? textAreaViews(owner) : m_render.CreateTextAreaView(owner);
    }
    ZebElementWindowPtr CreateWidgetWindow(ZebObjWindow& element) override {
        return m_render.CreateWidgetWindow(element);
    }
    QZRef<ZebElementAnimation> CreateFade(ZebObject& element, int from, int to, int durationMs,
                                          int easing) override {
        return m_render.CreateFade(element, from, to, durationMs, easing);
    }
    QZRef<ZebElementAnimation> CreateMove(ZebObject& element, int fromX, int fromY, int toX, int toY,
                                          int durationMs, int easing) override {
        return m_render.CreateMove(element, fromX, fromY, toX, toY, durationMs, easing);
    }

    std::function<QZRef<ZebTextAreaElementView>(ZebObject& owner)> textAreaViews;

private:
    ZebRenderElementFactory m_render;
};

// The rendering layer's pass, counted in the fixture's counter.
class RenderingRedrawPass final : public ZebRedrawPass {
public:
    explicit RenderingRedrawPass(CountingRedrawPass& counter) : m_counter(counter) {}
    void Run() override {
        ++m_counter.runs;
        ZebUpdateCustomView();
    }

private:
    CountingRedrawPass& m_counter;
};

class RenderedScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ZebSetElementFactory(&m_factory);
        ScriptTest::SetUp();
        ZebSetRedrawPass(&m_pass);
    }
    void TearDown() override {
        ZebSetRedrawPass(&redraws);
        ScriptTest::TearDown();
        ZebSetElementFactory(nullptr);
    }

    // The milliseconds the clock advanced while the script ran.
    std::int64_t SleptDuring(const char* script) {
        const std::int64_t before = clock.TotalSlept();
        EXPECT_TRUE(Run(script)) << script;
        return clock.TotalSlept() - before;
    }

    // A PNG of one colour in the test's own folder; its path.
    std::string WritePng(const char* name, int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        const QString path = folder.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path.toStdString();
    }

    ZebClockManual clock;
    ZebScopedClock scopedClock{clock};
    QTemporaryDir folder;
    TestElementFactory m_factory;

private:
    RenderingRedrawPass m_pass{redraws};
};

}  // namespace script_test
