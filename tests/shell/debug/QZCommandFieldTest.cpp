/*
 * Checks how the command field browses its history with Up and Down, how the history is bounded,
 * and that other keys still edit the text. Keys are sent straight to the field through PressKey,
 * so no window has to be shown or focused. Browsing starts from the text typed so far, which Down
 * brings back after the newest command.
 */
#include "shell/debug/QZCommandField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DebugWindowTestSupport.h"

namespace {

// Each row: the history (newest first), the text typed before browsing, the keys ('U' Up, 'D'
// Down), and the field's text after each key.
TEST(QZCommandFieldTest, UpAndDownWalkTheHistory) {
    struct Row {
        const char* what;
        std::vector<const char*> history;
        const char* typed;
        const char* keys;
        std::vector<const char*> shown;
    } rows[] = {
        {"Up on an empty history changes nothing, Down gives the typed text",
         {},
         "typed",
         "UD",
         {"typed", "typed"}},
        {"Down without browsing does nothing", {"a"}, "typed", "D", {"typed"}},
        {"Up steps to older commands", {"c", "b", "a"}, "t", "UUU", {"c", "b", "a"}},
        {"Up past the oldest keeps it shown", {"c", "b", "a"}, "t", "UUUU", {"c", "b", "a", "a"}},
        {"Down after Up past the oldest shows the second-oldest",
         {"c", "b", "a"},
         "t",
         "UUUUD",
         {"c", "b", "a", "a", "b"}},
        {"Down from the newest ends browsing with the typed text",
         {"c", "b", "a"},
         "t",
         "UUDDD",
         {"c", "b", "c", "t", "t"}},
        {"a single command: past it, Down gives the typed text", {"a"}, "t", "UUD", {"a", "a", "t"}},
        {"after Down ended browsing, Up starts again at the newest", {"b", "a"}, "t", "UDU", {"b", "t", "b"}},
    };
    for (const Row& row : rows) {
        QZCommandField field;
        QStringList history;
        for (const char* command : row.history) history << QString::fromUtf8(command);
        field.SetHistory(history);
        // Set before the first key, this is the text that Down must restore when browsing ends.
        field.setText(QString::fromUtf8(row.typed));
        std::vector<std::string> shown;
        for (const char* key = row.keys; *key != '\0'; ++key) {
            debug_test::PressKey(field, *key == 'U' ? Qt::Key_Up : Qt::Key_Down);
            shown.push_back(field.text().toStdString());
            // The caret is checked after each key, so a recalled command can be extended at once.
            EXPECT_EQ(field.cursorPosition(), field.text().size())
                << row.what << ": the caret follows the text";
        }
        // Comparing the whole sequence catches a position that runs on past the oldest command:
        // for "UUUUD" the fourth Up must stay on "a", so that one Down gives "b".
        EXPECT_EQ(shown, std::vector<std::string>(row.shown.begin(), row.shown.end())) << row.what;
    }
}

TEST(QZCommandFieldTest, TheHistoryKeepsTheLastHundredCommandsNewestFirstAndAddingEndsBrowsing) {
    QZCommandField field;
    // Of 101 commands the first, "1", falls out, which leaves "101" down to "2", a hundred in all.
    for (int i = 1; i <= 101; ++i) field.AddToHistory(QString::number(i));
    const QStringList history = field.History();
    ASSERT_EQ(history.size(), QZCommandField::kMaxHistory);
    EXPECT_EQ(history.front(), QStringLiteral("101"));
    EXPECT_EQ(history.back(), QStringLiteral("2")) << "the oldest fell out";

    debug_test::PressKey(field, Qt::Key_Up);
    EXPECT_TRUE(field.IsBrowsing());
    // Without the end of browsing here, the next Up would step on from "101" to an older command
    // instead of starting at "102".
    field.AddToHistory(QStringLiteral("102"));
    EXPECT_FALSE(field.IsBrowsing());
    debug_test::PressKey(field, Qt::Key_Up);
    EXPECT_EQ(field.text(), QStringLiteral("102"));
}

TEST(QZCommandFieldTest, OtherKeysStillEdit) {
    QZCommandField field;
    field.setText(QStringLiteral("ab"));
    // The caret is at the end after setText, so Backspace takes the "b".
    debug_test::PressKey(field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QStringLiteral("a"));
}

}  // namespace
