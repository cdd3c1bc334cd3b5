// Drawing texts again asks fontconfig nothing: fonts are made once per family, size and style, and
// a redraw (also after a change of colour, opacity, shadow or content in the same font) paints with
// what was kept. The counts come from this binary's own definitions of fontconfig's functions.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QPainter>

#include "render/QZContainerView.h"
#include "render/QZText.h"
#include "render/QZWindow.h"
#include "render/ZebFontCache.h"
#include "tests/support/FontconfigCalls.h"

namespace {

TEST(QZTextFontconfigTest, RedrawsAskFontconfigNothing) {
    if (!qztest::FontconfigCallsAreCounted()) GTEST_SKIP() << "fontconfig's functions are not interposed";
    if (!QFontDatabase::hasFamily("Liberation Sans"))
        GTEST_SKIP() << "the Liberation fonts are not installed (scripts/install-deps.sh installs them)";
    QZWindow window;
    ASSERT_TRUE(window.Create());
    window.SetFrame(QRect(0, 0, 300, 200));
    std::vector<QZText*> texts;
    const char* fonts[] = {"Arial", "Times New Roman Bold", "Courier New Italic", "No Such Family qz1"};
    for (int i = 0; i < 8; ++i) {
        auto* text = new QZText(nullptr, nullptr);
        text->SetFont(QZString(fonts[i % 4]));
        text->SetSize(10 + i % 3);
        text->SetData(QZString::Format("Text number %d \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", i));
        text->SetShadow(QZTextShadow{true, 1, 1, QZColor{255, 0, 0, 0}, 128});
        text->SetPosition(QPoint(5, 20 + 20 * i));
        window.AddView(text);
        texts.push_back(text);
        text->Release();
    }
    window.Render();  // first draw: the fonts are made and the texts shaped
    const int made = ZebFontCache::Shared().GetMadeCount();
    const qztest::FontconfigCalls before = qztest::CountedFontconfigCalls();

    for (int frame = 0; frame < 5; ++frame) {
        texts[frame]->SetColor(QZColor{255, 0, 0, 200});
        texts[frame]->SetOpacity(200);
        texts[frame + 1]->SetData(QZString::Format("Changed %d", frame));  // same font, new text
        window.Render();
    }
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);  // any painter, not only the window's
    QPainter painter(&image);
    texts[0]->Draw(painter);

    const qztest::FontconfigCalls after = qztest::CountedFontconfigCalls();
    EXPECT_EQ(after.Total() - before.Total(), 0)
        << "FcFontMatch " << after.match - before.match << ", FcFontSort " << after.sort - before.sort
        << ", FcFontList " << after.list - before.list << ", FcFontRenderPrepare "
        << after.renderPrepare - before.renderPrepare << ", FcConfigSubstitute "
        << after.substitute - before.substitute;
    EXPECT_EQ(ZebFontCache::Shared().GetMadeCount(), made);
    EXPECT_GT(before.Total(), 0) << "the first draw must have gone through the counting functions";
}

}  // namespace
