/*
 * Checks how a list of extensions becomes the dialog's filter text, and how the scripted modal's
 * queued replies come back as a path or an empty string.
 */
#include "script/utilities/ZebChooseFile.h"

#include <gtest/gtest.h>

#include "tests/script/utilities/UtilityTestSupport.h"

namespace {

TEST(ZebChooseFile, FilterListsThePatternsSeparatedByBlanks) {
    EXPECT_EQ(ZebChooseFileFilter({QZString(".png"), QZString(".jpg")}).ToStdString(),
              "Allowed Types (*.png *.jpg)");
    EXPECT_EQ(ZebChooseFileFilter({QZString(".zeb")}).ToStdString(), "Allowed Types (*.zeb)");
    EXPECT_EQ(ZebChooseFileFilter({}).ToStdString(), "");
}

TEST(ZebChooseFile, ShowsAnOpenDialogAndGivesThePathOrNothing) {
    utiltest::ScriptedModal modal;
    // Replies are used up in call order: the first dialog yields a path, the second nullopt, which
    // the function turns into an empty string.
    modal.paths = {QZString("/home/a/pic.png"), std::nullopt};
    EXPECT_EQ(ZebChooseFile({QZString(".png"), QZString(".jpg")}).ToStdString(), "/home/a/pic.png");
    EXPECT_EQ(ZebChooseFile({}).ToStdString(), "");  // cancelled
    ASSERT_EQ(modal.requests.size(), 2u);
    EXPECT_EQ(modal.requests[0].kind, QZModalUI::FileKind::Open);
    EXPECT_EQ(modal.requests[0].filter.ToStdString(), "Allowed Types (*.png *.jpg)");
    EXPECT_EQ(modal.requests[1].filter.ToStdString(), "");
}

}  // namespace
