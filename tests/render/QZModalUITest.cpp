/*
 * Checks how message boxes, file dialogs and credential prompts get answered with no user present.
 * A request goes to the installed presenter if there is one; otherwise the built-in service takes
 * its answer from QUILLOMATICS_MODAL and QUILLOMATICS_MODAL_PATH and prints a line to stderr. The
 * variables and the presenter are state of the whole process, so the fixture clears the former and
 * the presenter test puts the previous presenter back. A test sets the variables before the call
 * that reads them, and fetches captured stderr before capturing again, because GoogleTest allows
 * one stderr capture at a time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/QZModalUI.h"

namespace {

class QZModalUITest : public ::testing::Test {
protected:
    // Without this, an "auto:1" left by one test would answer 1 where the test without a setting
    // expects 0.
    void TearDown() override {
        ::unsetenv("QUILLOMATICS_MODAL");
        ::unsetenv("QUILLOMATICS_MODAL_PATH");
    }
    // The quotes and the line break in the text are there for the escaping checks; the three
    // buttons allow answers 1 to 3.
    static QZModalUI::MessageBox YesNoCancel() {
        return {QZString("Quillomatics"),
                QZString("Save \"a\"?\nNow"),
                {QZString("Yes"), QZString("No"), QZString("Cancel")},
                QZModalUI::Icon::Question};
    }
};

TEST_F(QZModalUITest, AutomaticAnswersPickButtonNAndPrintTheBox) {
    // Answers count from 1. A number past the end is cut to the last button, so "auto:9" with two
    // buttons gives 2, and an empty list counts as a single button, so "auto:2" gives 1.
    struct Case {
        const char* setting;
        size_t buttons;
        int expected;
    } cases[] = {
        {"auto:2", 3, 2}, {"auto:3", 3, 3}, {"auto", 3, 1}, {"auto:9", 2, 2}, {"auto:2", 0, 1},
    };
    for (const Case& c : cases) {
        ::setenv("QUILLOMATICS_MODAL", c.setting, 1);
        QZModalUI::MessageBox box = YesNoCancel();
        box.buttons.resize(c.buttons);
        ::testing::internal::CaptureStderr();
        const int answer = QZModalUI::ShowMessageBox(box);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.expected) << c.setting << " with " << c.buttons << " buttons";
        EXPECT_NE(printed.find("title \"Quillomatics\""), std::string::npos) << printed;
        EXPECT_NE(printed.find("-> " + std::to_string(c.expected)), std::string::npos) << printed;
    }
}

TEST_F(QZModalUITest, TheLineQuotesTextsOnOneLine) {
    // Quotes and line breaks come out as backslash sequences, so one box stays one line of output.
    const QZString line = QZModalUI::DescribeMessageBox(YesNoCancel(), 3);
    EXPECT_EQ(line, QZString("QUILLOMATICS_MODAL message box: title \"Quillomatics\" text "
                             "\"Save \\\"a\\\"?\\nNow\" buttons [\"Yes\", \"No\", \"Cancel\"] -> 3"));
    QZModalUI::MessageBox plain{
        QZString("Quillomatics"), QZString("This Widget does not have an About Box."), {}, {}};
    // An empty button list is described as one OK button, in keeping with answer 1 being valid for
    // it.
    EXPECT_NE(QZModalUI::DescribeMessageBox(plain, 1).ToStdString().find("buttons [\"OK\"]"),
              std::string::npos);
}

TEST_F(QZModalUITest, MalformedSettingsStillAnswerByThemselves) {
    // In order: no number, a number below 1, a word, trailing characters, and no colon after
    // "auto". "auto:1x" would also give 1 if its tail were ignored, so the printed note is checked
    // as well.
    for (const char* setting : {"auto:", "auto:0", "auto:two", "auto:1x", "automatic"}) {
        ::setenv("QUILLOMATICS_MODAL", setting, 1);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(QZModalUI::AutoAnswer(), std::optional<int>(1)) << setting;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("answering 1"), std::string::npos) << setting;
    }
}

TEST_F(QZModalUITest, WithoutAGuiApplicationNothingIsChosen) {
    // 0 lies outside the button numbers and means that none was chosen.
    EXPECT_EQ(QZModalUI::AutoAnswer(), std::optional<int>(0));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(QZModalUI::ShowMessageBox(YesNoCancel()), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              QZModalUI::DescribeMessageBox(YesNoCancel(), 0).ToStdString() + "\n");
}

TEST_F(QZModalUITest, FileDialogsAnswerWithTheGivenPathOrCancel) {
    ::setenv("QUILLOMATICS_MODAL", "auto:1", 1);
    QZModalUI::FileRequest request{QZModalUI::FileKind::Save, QZString("Save Widget Image As PNG"),
                                   QZString("clock.png"), QZString("PNG (*.png)"), QZString("png")};
    ::testing::internal::CaptureStderr();
    // Automatic mode alone supplies no file name, so the dialog counts as cancelled until the path
    // variable is set too.
    EXPECT_EQ(QZModalUI::ChooseFile(request), std::nullopt);
    EXPECT_NE(
        ::testing::internal::GetCapturedStderr().find("save dialog: title \"Save Widget Image As PNG\""),
        std::string::npos);
    ::setenv("QUILLOMATICS_MODAL_PATH", "/tmp/out.png", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(QZModalUI::ChooseFile(request), std::optional<QZString>(QZString("/tmp/out.png")));
    ::testing::internal::GetCapturedStderr();
}

TEST_F(QZModalUITest, CredentialsPromptsAnswerCancelledByThemselvesAndNeverPrintAnAnswer) {
    ::setenv("QUILLOMATICS_MODAL", "auto:1", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(
        QZModalUI::AskCredentials({QZString("Quillomatics"), QZString("Server x asks"), QZString("ann")}),
        std::nullopt);
    // The whole output is compared, which shows that the suggested user name "ann" is not printed
    // either.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "QUILLOMATICS_MODAL credentials prompt: title \"Quillomatics\" text \"Server x asks\" -> "
              "cancelled\n");
}

TEST_F(QZModalUITest, AnInstalledPresenterReceivesEveryRequest) {
    // Answers every kind of request with a value the built-in service would not give under
    // "auto:1", so each result shows who answered.
    struct Recorder final : QZModalUI::Presenter {
        std::vector<QZString> texts;
        int ShowMessageBox(const QZModalUI::MessageBox& box) override {
            texts.push_back(box.text);
            return 2;
        }
        std::optional<QZString> ChooseFile(const QZModalUI::FileRequest& request) override {
            texts.push_back(request.title);
            return QZString("/chosen");
        }
        std::optional<QZModalUI::Credentials> AskCredentials(
            const QZModalUI::CredentialsRequest& request) override {
            texts.push_back(request.text);
            return QZModalUI::Credentials{request.userName, QZString("secret")};
        }
    } recorder;
    ::setenv("QUILLOMATICS_MODAL", "auto:1", 1);
    QZModalUI::Presenter* previous = QZModalUI::SetPresenter(&recorder);
    EXPECT_EQ(QZModalUI::ShowMessageBox(YesNoCancel()), 2);
    EXPECT_EQ(QZModalUI::ChooseFile({QZModalUI::FileKind::Folder, QZString("Choose a folder"), {}, {}, {}}),
              std::optional<QZString>(QZString("/chosen")));
    const auto credentials =
        QZModalUI::AskCredentials({QZString("Quillomatics"), QZString("Proxy p"), QZString("ann")});
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->userName, QZString("ann"));
    EXPECT_EQ(credentials->password, QZString("secret"));
    // The recorder is a local object, so its pointer must not stay installed after the test.
    QZModalUI::SetPresenter(previous);
    EXPECT_EQ(recorder.texts, (std::vector<QZString>{QZString("Save \"a\"?\nNow"),
                                                     QZString("Choose a folder"), QZString("Proxy p")}));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(QZModalUI::ShowMessageBox(YesNoCancel()), 1);  // the built-in service again
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
