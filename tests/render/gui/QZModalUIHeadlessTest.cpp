// The modal-UI service on the offscreen platform with nothing set: nobody can answer, so nothing is
// shown and nothing chosen, yet every request is still printed.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <string>

#include "render/QZModalUI.h"

namespace {

// Each test starts on the offscreen platform with the mode variable unset, and the path variable
// set to show that a path alone chooses nothing. TearDown unsets both, since the environment
// belongs to the whole process and would reach later tests.
class QZModalUIHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        ::unsetenv("QUILLOMATICS_MODAL");
        // A path for dialogs that only an explicit automatic mode may use.
        ::setenv("QUILLOMATICS_MODAL_PATH", "/tmp/would-be-overwritten.png", 1);
    }
    void TearDown() override {
        ::unsetenv("QUILLOMATICS_MODAL");
        ::unsetenv("QUILLOMATICS_MODAL_PATH");
    }
};

TEST_F(QZModalUIHeadlessTest, NothingIsChosenAndEveryRequestIsStillPrinted) {
    // The automatic answer is present and is 0, not an empty optional: the question is settled
    // without showing anything.
    EXPECT_EQ(QZModalUI::AutoAnswer(), std::optional<int>(0));

    // The answer must be 0 whatever the number of buttons, even with none. The resize below keeps
    // the first ones, so 1 leaves only "Empty Trash", and that button is still not chosen.
    for (size_t buttons : {3u, 1u, 0u}) {
        QZModalUI::MessageBox box{QZString("Empty Trash"),
                                  QZString("The Trash holds 2 items."),
                                  {QZString("Empty Trash"), QZString("Cancel"), QZString("Later")},
                                  QZModalUI::Icon::Question};
        box.buttons.resize(buttons);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(QZModalUI::ShowMessageBox(box), 0) << buttons << " buttons";
        // The expected line comes from the same describing function, so this checks that it is
        // printed once with answer 0 and a newline, not how it is worded.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  QZModalUI::DescribeMessageBox(box, 0).ToStdString() + "\n");
    }

    ::testing::internal::CaptureStderr();
    // The suggested file name shows up as the path in the printed line, yet the result is empty
    // because nobody confirmed it.
    EXPECT_EQ(QZModalUI::ChooseFile({QZModalUI::FileKind::Save, QZString("Save Widget Image As PNG"),
                                     QZString("clock.png"), QZString("PNG (*.png)"), QZString("png")}),
              std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "QUILLOMATICS_MODAL save dialog: title \"Save Widget Image As PNG\" path \"clock.png\" -> "
              "cancelled\n");

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(
        QZModalUI::AskCredentials({QZString("Quillomatics"), QZString("Server x asks"), QZString("ann")}),
        std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "QUILLOMATICS_MODAL credentials prompt: title \"Quillomatics\" text \"Server x asks\" -> "
              "cancelled\n");
}

TEST_F(QZModalUIHeadlessTest, AnExplicitAutomaticModeStillChoosesForTheUser) {
    // Plain "auto" answers 1 and "auto:2" answers with the number after the colon, so both differ
    // from the 0 that stands for no choice above.
    struct Case {
        const char* setting;
        int expected;
    } cases[] = {{"auto", 1}, {"auto:2", 2}};
    for (const Case& c : cases) {
        ::setenv("QUILLOMATICS_MODAL", c.setting, 1);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(QZModalUI::ShowMessageBox({QZString("Quillomatics"),
                                             QZString("Replace?"),
                                             {QZString("Replace"), QZString("Skip"), QZString("Cancel")},
                                             QZModalUI::Icon::Question}),
                  c.expected)
            << c.setting;
        // The file dialog takes its path from the environment in both modes; the number after the
        // colon does not change it.
        EXPECT_EQ(QZModalUI::ChooseFile({QZModalUI::FileKind::Open, QZString("Open"), {}, {}, {}}),
                  std::optional<QZString>(QZString("/tmp/would-be-overwritten.png")))
            << c.setting;
        ::testing::internal::GetCapturedStderr();
    }
}

}  // namespace
