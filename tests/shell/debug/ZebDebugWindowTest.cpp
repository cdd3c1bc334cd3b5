/*
 * Tests the debug window as an object made directly in either role, without the process-wide
 * functions that install one. AppendText puts lines in a queue, and the event loop or
 * FlushPendingLines moves them into the log document, which is trimmed to a bound on characters
 * and one on lines. Quitting, reloading and running commands are caught by counters and recorders,
 * which have to be in place before the button or key is pressed.
 */
#include "shell/debug/ZebDebugWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <string>
#include <vector>

#include "DebugWindowTestSupport.h"
#include "render/ZebWindowScriptHost.h"
#include "shell/debug/QZCommandField.h"
#include "shell/debug/ZebDebugConsole.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

// What the log must hold after the lines were appended one by one: the newest line, the
// kMaxOlderCharacters characters before it (a line break counts one), and no more than kMaxLines
// lines.
QString ExpectedLog(const QStringList& lines) {
    const QString all = lines.join(QLatin1Char('\n'));
    // The newest line is kept whole, so the character bound is counted back from its start. With
    // lines "aa", "bb", "cc" and a bound of 4, the newest starts at 6 and the cut is at 2, which
    // leaves the break before "bb" as the first character.
    const qsizetype newestStart = all.size() - lines.back().size();
    qsizetype cut = std::max<qsizetype>(0, newestStart - ZebDebugWindow::kMaxOlderCharacters);
    if (lines.size() > ZebDebugWindow::kMaxLines) {
        qsizetype start = 0;
        // Adds up the lines that are too many, each with its break, to find where the first kept
        // line starts. In the same example a bound of two lines drops "aa" and puts that start at
        // 3.
        for (qsizetype i = 0; i < lines.size() - ZebDebugWindow::kMaxLines; ++i) start += lines[i].size() + 1;
        // The later cut removes more, so taking it keeps both bounds.
        cut = std::max(cut, start);
    }
    return all.mid(cut);
}

// Flushes first, because lines still in the queue are not in the document.
QString Written(ZebDebugWindow& window) {
    window.FlushPendingLines();
    return window.Log().toPlainText();
}

TEST(ZebDebugWindowTest, TheLogKeepsTheNewestLineAndItsShareOfOlderTextHowEverTheLinesWereBatched) {
    struct Flood {
        const char* what;
        int count;
        int width;  // characters per line, before the number
    } floods[] = {
        {"long lines: the character bound", 3000, 100},
        {"short lines: the line bound", 100000, 4},
        {"lines around the bound", 700, 93},
    };
    for (const Flood& flood : floods) {
        QStringList lines;
        // The number tells the lines apart and makes their lengths vary: 101 to 104 characters in
        // the first flood, 5 to 9 in the second.
        for (int i = 0; i < flood.count; ++i)
            lines << QString(flood.width, QLatin1Char('x')) + QString::number(i);
        const QString expected = ExpectedLog(lines);

        // Written as they come (a shown window, one batch per line) ...
        ZebDebugWindow shown(ZebDebugWindow::Role::kChild);
        shown.show();
        // At most the first 1500 lines are flushed one at a time; the rest wait for the flush in
        // Written, so a long flood tries single lines and a large batch in one window. The flood
        // of 700 lines has no such rest.
        for (int i = 0; i < std::min<int>(flood.count, 1500); ++i) {
            shown.AppendText(lines[i], kBlack, false);
            shown.FlushPendingLines();
        }
        for (int i = 1500; i < flood.count; ++i) shown.AppendText(lines[i], kBlack, false);
        // ... or all queued while hidden: the queue never holds more than the log would.
        ZebDebugWindow hidden(ZebDebugWindow::Role::kChild);
        for (const QString& line : lines) hidden.AppendText(line, kBlack, false);
        // The queue has to be trimmed as it fills, or a window that stays hidden would hold all
        // 100000 lines.
        EXPECT_LE(hidden.PendingLineCount(), ZebDebugWindow::kMaxLines) << flood.what;
        EXPECT_EQ(hidden.Log().document()->isEmpty(), true) << "a hidden window writes nothing";

        EXPECT_EQ(Written(shown), expected) << flood.what;
        // The same text is expected from both windows, so trimming in the queue and trimming in
        // the document must cut at the same character.
        EXPECT_EQ(Written(hidden), expected) << flood.what;
        EXPECT_LE(shown.Log().document()->blockCount(), ZebDebugWindow::kMaxLines) << flood.what;
    }
}

TEST(ZebDebugWindowTest, LinesAreQueuedAndWrittenOnceTheEventLoopTurns) {
    ZebDebugWindow window(ZebDebugWindow::Role::kChild);
    window.show();
    // The event loop does not run during these calls, so the document is still empty afterwards.
    for (int i = 0; i < 100000; ++i) window.AppendText(QStringLiteral("line %1").arg(i), kBlack, false);
    // A script logging without pause only fills the queue.
    EXPECT_TRUE(window.Log().document()->isEmpty());
    EXPECT_LE(window.PendingLineCount(), ZebDebugWindow::kMaxLines);
    QElapsedTimer waited;
    waited.start();
    // The limit of 20 seconds turns a queue that never empties into a failed check below instead
    // of a hang.
    while (window.PendingLineCount() > 0 && waited.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(window.PendingLineCount(), 0);
    EXPECT_EQ(window.Log().document()->lastBlock().text(), QStringLiteral("line 99999"));
}

TEST(ZebDebugWindowTest, TimedLinesCarryTheDateAndTimeAndEachLineItsColour) {
    ZebDebugWindow window(ZebDebugWindow::Role::kChild);
    window.AppendText(QStringLiteral("plain"), kBlack, false);
    window.AppendText(QStringLiteral("failed"), kRed, false);
    window.AppendText(QStringLiteral("stamped"), kBlack, true);
    // The window is shown after the lines were added, so each colour has to be kept with its
    // queued line.
    window.show();
    const QStringList lines = Written(window).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("plain"));
    // "<date> <time>.<milliseconds>: " before the text.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\S+ \\S+\\.\\d{3}: stamped$")).match(lines[2]).hasMatch())
        << lines[2].toStdString();
    QTextBlock block = window.Log().document()->begin();
    const QColor expected[] = {kBlack, kRed, kBlack};
    for (const QColor& colour : expected) {
        QTextCursor cursor(block);
        // charFormat describes the character before the cursor, so from the end of the block it
        // gives the colour of the line's own text.
        cursor.movePosition(QTextCursor::EndOfBlock);
        EXPECT_EQ(cursor.charFormat().foreground().color(), colour) << block.text().toStdString();
        block = block.next();
    }
}

TEST(ZebDebugWindowTest, TheViewFollowsNewLinesOnlyWhileAtTheBottomAndTheSelectionStays) {
    ZebDebugWindow window(ZebDebugWindow::Role::kChild);
    window.show();
    for (int i = 0; i < 200; ++i) window.AppendText(QStringLiteral("line %1").arg(i), kBlack, false);
    window.FlushPendingLines();
    QScrollBar& bar = *window.Log().verticalScrollBar();
    // Without anything to scroll, the next check would hold trivially as 0 equals 0.
    ASSERT_GT(bar.maximum(), 0);
    EXPECT_EQ(bar.value(), bar.maximum()) << "at the bottom the view follows";

    // Scrolled up, with a selection: new lines move neither.
    QTextCursor selection = window.Log().textCursor();
    selection.setPosition(20);
    selection.setPosition(30, QTextCursor::KeepAnchor);
    window.Log().setTextCursor(selection);
    // The scroll bar is set after the selection, because moving the text cursor can itself scroll
    // the view.
    bar.setValue(10);
    const QString selected = window.Log().textCursor().selectedText();
    for (int i = 200; i < 260; ++i) window.AppendText(QStringLiteral("line %1").arg(i), kBlack, false);
    window.FlushPendingLines();
    EXPECT_EQ(bar.value(), 10);
    EXPECT_EQ(window.Log().textCursor().selectedText(), selected);

    // Older text going from above keeps the line at the top of the view there: a long line and one
    // more push the first 50 lines out, but not the one shown at the top.
    bar.setValue(100);
    const QTextBlock top = window.Log().cursorForPosition(QPoint(0, 0)).block();
    ASSERT_EQ(top.text(), QStringLiteral("line 100"));
    QTextDocument& document = *window.Log().document();
    const int longLine = ZebDebugWindow::kMaxOlderCharacters - (document.characterCount() - 1) - 2 +
                         document.findBlockByNumber(50).position();
    window.AppendText(QString(longLine, QLatin1Char('y')), kBlack, false);
    window.AppendText(QStringLiteral("last"), kBlack, false);
    window.FlushPendingLines();
    EXPECT_EQ(document.begin().text(), QStringLiteral("line 50"));
    EXPECT_EQ(window.Log().cursorForPosition(QPoint(0, 0)).block().text(), QStringLiteral("line 100"));
}

TEST(ZebDebugWindowTest, ResizingGrowsTheLogAndMovesTheControlsBelowIt) {
    ZebDebugWindow window(ZebDebugWindow::Role::kChild);
    window.show();
    const QRect log = window.Log().geometry();
    const QRect field = window.CommandField().geometry();
    const QRect label = window.Label().geometry();
    const QRect reload = window.ReloadButton().geometry();
    const QRect close = window.CloseButton().geometry();
    EXPECT_LT(log.bottom(), label.top());
    EXPECT_LT(label.bottom(), field.top());
    EXPECT_LT(field.bottom(), reload.top());
    EXPECT_LT(reload.right(), close.left());

    // The log takes all the growth. The field gets wider and moves down, while the label and the
    // buttons keep their size and only move down, so the buttons do not follow the right edge.
    window.resize(window.width() + 40, window.height() + 25);
    EXPECT_EQ(window.Log().geometry(), log.adjusted(0, 0, 40, 25));
    EXPECT_EQ(window.CommandField().geometry(), field.translated(0, 25).adjusted(0, 0, 40, 0));
    EXPECT_EQ(window.Label().geometry(), label.translated(0, 25));
    EXPECT_EQ(window.ReloadButton().geometry(), reload.translated(0, 25));
    EXPECT_EQ(window.CloseButton().geometry(), close.translated(0, 25));
}

TEST(ZebDebugWindowTest, TheManagersWindowHasNoCommandFieldAndItsButtonEndsTheManager) {
    ZebDebugWindow child(ZebDebugWindow::Role::kChild);
    ZebDebugWindow manager(ZebDebugWindow::Role::kManager);
    child.show();
    manager.show();
    EXPECT_TRUE(child.CommandField().isVisible());
    EXPECT_FALSE(manager.CommandField().isVisible());
    EXPECT_FALSE(manager.Label().isVisible());
    EXPECT_EQ(child.CloseButton().text(), QStringLiteral("Close Widget"));
    EXPECT_EQ(manager.CloseButton().text(), QStringLiteral("Exit Quillomatics"));
    // With the label and the field hidden, the manager's log reaches down to where the child's
    // field ends.
    EXPECT_EQ(manager.Log().geometry().bottom(), child.CommandField().geometry().bottom());
}

// Registers itself as the script host while it is in scope and counts the reload requests. The
// other overrides are there because the interface needs them.
class RecordingScriptHost final : public ZebWindowScriptHost {
public:
    RecordingScriptHost() { ZebSetWindowScriptHost(this); }
    ~RecordingScriptHost() override { ZebSetWindowScriptHost(nullptr); }
    void SetGlobalString(const QZString&, const QZString&) override {}
    bool TakeBackgroundCommand(unsigned, BackgroundCommand&) override { return false; }
    void PostReloadWidget() override { ++reloads; }
    int reloads = 0;
};

TEST(ZebDebugWindowTest, TheButtonsReloadTheWidgetAndHideTheWindowBeforeQuitting) {
    RecordingScriptHost scripts;
    for (const auto role : {ZebDebugWindow::Role::kChild, ZebDebugWindow::Role::kManager}) {
        ZebDebugWindow window(role);
        // Starts as true, so the check below passes only if the quit action ran and found the
        // window already hidden.
        bool visibleWhenQuitting = true;
        int quits = 0;
        window.SetQuitAction([&] {
            visibleWhenQuitting = window.isVisible();
            ++quits;
        });
        window.show();
        window.ReloadButton().click();
        window.CloseButton().click();
        EXPECT_EQ(quits, 1);
        EXPECT_FALSE(visibleWhenQuitting);
    }
    // One recorder serves both roles, so a total of 1 means that the manager's reload button
    // posted nothing.
    EXPECT_EQ(scripts.reloads, 1) << "only a widget's process reloads";
}

TEST(ZebDebugWindowTest, EscapeAndClosingOnlyHideTheWindow) {
    ZebDebugWindow window(ZebDebugWindow::Role::kChild);
    int quits = 0;
    window.SetQuitAction([&] { ++quits; });
    window.AppendText(QStringLiteral("kept"), kBlack, false);
    window.show();
    // The key goes to the command field, where the focus would be while typing, and still has to
    // hide the window.
    debug_test::PressKey(window.CommandField(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(quits, 0);
    // The text was queued before the window was hidden twice and must still be there.
    EXPECT_EQ(Written(window), QStringLiteral("kept"));
}

// Registers itself as the debug console while it is in scope, so commands land in its list instead
// of being evaluated as script.
class RecordingConsole final : public ZebDebugConsole {
public:
    RecordingConsole() { ZebSetDebugConsole(this); }
    ~RecordingConsole() override { ZebSetDebugConsole(nullptr); }
    bool ExecuteCommand(const QZString& command) override {
        commands.push_back(command.ToStdString());
        return true;
    }
    std::vector<std::string> commands;
};

TEST(ZebDebugWindowTest, EnterHandsTheCommandToTheConsoleKeepsItAndClearsTheField) {
    RecordingConsole console;
    ZebDebugWindow window(ZebDebugWindow::Role::kChild);
    QStringList told;
    // The observer is handed the whole history, newest first, and not just the added command, so
    // its last call must match the field's own list.
    window.SetHistoryObserver([&](const QStringList& history) { told = history; });
    window.show();
    int quits = 0;
    window.SetQuitAction([&] { ++quits; });
    RecordingScriptHost scripts;
    for (const char* command : {"x = 1", "/help"}) {
        window.CommandField().setText(QString::fromUtf8(command));
        debug_test::PressKey(window.CommandField(), Qt::Key_Return);
    }
    EXPECT_EQ(console.commands, (std::vector<std::string>{"x = 1", "/help"}));
    EXPECT_EQ(window.CommandField().History(),
              (QStringList{QStringLiteral("/help"), QStringLiteral("x = 1")}));
    EXPECT_EQ(told, window.CommandField().History());
    EXPECT_TRUE(window.CommandField().text().isEmpty());
    // Both counters must be 0: Enter in the field must not set off the close or reload button as a
    // dialog's default button would be.
    EXPECT_EQ(quits + scripts.reloads, 0) << "Enter presses no button";
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
