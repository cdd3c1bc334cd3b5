/*
 * Shows message boxes through the host that links ZebMessageBox to the modal service, and checks
 * which buttons appear and which number comes back. The fixture installs that host for each of its
 * tests and removes it afterwards; the last test uses no fixture, so it runs with no host at all.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/ZebMessageBox.h"
#include "script/utilities/ZebModalMessageBoxHost.h"
#include "tests/script/utilities/UtilityTestSupport.h"

namespace {

// A comma is added only once out holds text, so two buttons give "Yes,No" and none give an empty
// string.
std::string Joined(const std::vector<QZString>& buttons) {
    std::string out;
    for (const QZString& b : buttons) out += (out.empty() ? "" : ",") + b.ToStdString();
    return out;
}

class MessageBoxTest : public ::testing::Test {
protected:
    MessageBoxTest() { ZebSetMessageBoxHost(&m_host); }
    ~MessageBoxTest() override { ZebSetMessageBoxHost(nullptr); }

private:
    ZebModalMessageBoxHost m_host;
};

TEST_F(MessageBoxTest, EmptyButtonTextsAreLeftOutAndTheShownOnesNumberedFromOne) {
    struct Case {
        const char* b1;
        const char* b2;
        const char* b3;
        int kitAnswer;
        std::string shown;
        // What ZebMessageBox returns: the number among the shown buttons, or 0 when there was no
        // valid choice.
        int result;
    };
    const Case cases[] = {
        {"Yes", "No", "Skip Version", 3, "Yes,No,Skip Version", 3},
        {"Continue", "Exit", "", 2, "Continue,Exit", 2},
        {"", "Exit", "", 1, "Exit", 1},
        {"", "", "Later", 1, "Later", 1},
        {"", "", "", 1, "", 1},       // the single OK button
        {"A", "", "C", 2, "A,C", 2},  // "C" is the second button shown
        {"A", "B", "", 0, "A,B", 0},  // closed without a choice
        {"A", "B", "", 7, "A,B", 0},  // an answer no button has
    };
    for (const Case& c : cases) {
        utiltest::ScriptedModal modal;
        modal.answers = {c.kitAnswer};
        EXPECT_EQ(ZebMessageBox(QZString("Quillomatics"), QZString("text"), QZString(c.b1), QZString(c.b2),
                                QZString(c.b3)),
                  c.result)
            << c.shown;
        ASSERT_EQ(modal.boxes.size(), 1u);
        EXPECT_EQ(Joined(modal.boxes[0].buttons), c.shown);
        EXPECT_EQ(modal.boxes[0].title.ToStdString(), "Quillomatics");
        EXPECT_EQ(modal.boxes[0].text.ToStdString(), "text");
        EXPECT_EQ(modal.boxes[0].icon, QZModalUI::Icon::Engine);
    }
}

TEST_F(MessageBoxTest, TheModalServiceAnswersByItselfWhenAskedTo) {
    ::setenv("QUILLOMATICS_MODAL", "auto:3", 1);
    EXPECT_EQ(ZebMessageBox(QZString("T"), QZString("x"), QZString("Yes"), QZString("No"), QZString("Skip")),
              3);
    // The answer 3 is more than the single OK button of this box allows, and 1 comes back.
    EXPECT_EQ(ZebMessageBox(QZString("T"), QZString("x")), 1);
    ::unsetenv("QUILLOMATICS_MODAL");
}

TEST(ZebMessageBoxNeutral, WithoutAHostNothingIsShown) {
    utiltest::ScriptedModal modal;
    // An answer is waiting, so the 0 below shows that the modal was not asked.
    modal.answers = {1};
    EXPECT_EQ(ZebMessageBox(QZString("T"), QZString("x"), QZString("OK")), 0);
    EXPECT_TRUE(modal.boxes.empty());
}

}  // namespace
