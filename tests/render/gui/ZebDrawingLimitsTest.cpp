// Sizes beyond what drawing allocates: a window whose content grows past the limit keeps the image
// it presented, and an image view that large makes no scaled copy; below the limit both draw.
#include "render/ZebDrawingLimits.h"

#include <gtest/gtest.h>

#include <QImage>

#include "render/QZImage.h"
#include "render/QZLayeredSurface.h"
#include "render/QZWindow.h"
#include "tests/render/gui/ImageTestSupport.h"
#include "tests/render/gui/ViewTestSupport.h"

namespace {

TEST(ZebDrawingLimitsTest, AWindowTooLargeToDrawKeepsWhatItPresented) {
    QZWindow window;
    ASSERT_TRUE(window.Create());
    auto box = viewtest::Make<viewtest::BoxView>(nullptr, QColor(Qt::red), QSize(20, 10));
    window.AddView(box.Get());
    window.Render();
    ASSERT_EQ(window.GetSurface()->PresentedImage().size(), QSize(20, 10));
    box->SetWidth(20000);
    box->SetHeight(20000);
    window.Render();
    EXPECT_EQ(window.GetSurface()->PresentedImage().size(), QSize(20, 10));
    EXPECT_EQ(window.GetLastRenderedSize(), QSize(20, 10));
    box->SetWidth(300);
    box->SetHeight(200);
    window.Render();
    EXPECT_EQ(window.GetSurface()->PresentedImage().size(), QSize(300, 200));
    window.Destroy();
}

TEST(ZebDrawingLimitsTest, AnImageViewTooLargeToDrawMakesNoScaledCopy) {
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    auto image = QZRef<QZImage>::Adopt(new QZImage());
    image->SetSrc(QZString(imagetest::WriteTempFile("limit.png", imagetest::PngBytes(picture)).c_str()));
    image->Load();
    ASSERT_TRUE(image->IsLoaded());
    image->SetWidth(9000);
    image->SetHeight(9000);
    image->UpdateLayout();
    EXPECT_EQ(image->GetDrawnPicture(), nullptr);
    image->SetWidth(8192);
    image->SetHeight(8192);
    image->UpdateLayout();
    const QImage* drawn = image->GetDrawnPicture();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->size(), QSize(8192, 8192));
    EXPECT_FALSE(ZebIsDrawableSize(QSize(0, 5)));
    EXPECT_FALSE(ZebIsDrawableSize(QSize(16385, 20)));  // a side too long, however thin
    EXPECT_TRUE(ZebIsDrawableSize(QSize(16384, 4096)));
    EXPECT_FALSE(ZebIsDrawableSize(QSize(16384, 4097)));
}

}  // namespace
