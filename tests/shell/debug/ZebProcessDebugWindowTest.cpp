/*
 * Tests the process-wide side of the debug window: the log functions, Qt's logging and the
 * preferences, which all reach one installed window. The fixture installs the window's role before
 * each test and removes it afterwards, while its process member supplies the widget's name and
 * debug level. The window itself is made when something needs it, which lets a test set a
 * rectangle, a level or a name first and then look at the window that results.
 */
#include "shell/debug/ZebProcessDebugWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QPushButton>
#include <thread>

#include "DebugWindowTestSupport.h"
#include "core/ZebLog.h"
#include "core/ZebPreferences.h"
#include "core/ZebRegistry.h"
#include "core/ZebWidgetRuntime.h"
#include "platform/registry/RegistryStore.h"
#include "script/ZebJSHost.h"
#include "shell/debug/QZCommandField.h"

// The category's name is part of the logged line, which ends in "quillomatics.ipc: " and the
// message.
Q_LOGGING_CATEGORY(lcTestIpc, "quillomatics.ipc")

namespace {

using debug_test::DebugWindowTest;

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

class ProcessDebugWindowTest : public DebugWindowTest {};

TEST_F(ProcessDebugWindowTest, TheLogFunctionsWriteTheirLinesInTheirColours) {
    ZebLogPrint("plain %d", 1);
    ZebLog("timed %s", "line");
    ZebLogInfo("information");
    // At the fixture's level 2 this line is dropped, so the seven log calls leave six lines.
    ZebLogVerbose("only at level 4");
    ZebLogScriptError("main.js", 12, "%s is not defined", "x");
    ZebLogScriptWarning("main.js", "assignment to %s", "y");
    // The script error above is written in red but does not bring up the window; ZebLogError does.
    EXPECT_FALSE(ZebIsDebugWindowVisible()) << "nothing but an error shows the window";
    ZebLogError("failed: %s", "reason");
    EXPECT_TRUE(ZebIsDebugWindowVisible());

    const QStringList lines = LoggedLines();
    ASSERT_EQ(lines.size(), 6) << LogText().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("plain 1"));
    // The second condition makes sure that something, the time, stands before the text.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(": timed line")) &&
                lines[1] != QStringLiteral("timed line"));
    EXPECT_EQ(lines[2], QStringLiteral("information"));
    EXPECT_EQ(lines[3], QStringLiteral("[Clock] x is not defined (main.js: Line 12)"));
    EXPECT_EQ(lines[4], QStringLiteral("[Clock] assignment to y (main.js)"));
    EXPECT_EQ(lines[5], QStringLiteral("failed: reason"));
    EXPECT_EQ(ColourOfLine(QStringLiteral("plain")), kBlack);
    EXPECT_EQ(ColourOfLine(QStringLiteral("information")), kBlue);
    EXPECT_EQ(ColourOfLine(QStringLiteral("[Clock] x")), kRed);
    EXPECT_EQ(ColourOfLine(QStringLiteral("[Clock] assignment")), kBlack);
    EXPECT_EQ(ColourOfLine(QStringLiteral("failed")), kRed);
}

TEST_F(ProcessDebugWindowTest, WithDebuggingOffNoWindowIsMade) {
    process.level = 1;
    ZebLogPrint("plain");
    ZebLogError("failed");
    EXPECT_FALSE(ZebIsDebugWindowVisible());
    // The level is looked up when a line is logged, so raising it takes effect without installing
    // again. The two lines logged at level 1 were not kept and do not turn up now.
    process.level = 2;
    ZebLogPrint("now");
    EXPECT_EQ(LoggedLines(), QStringList{QStringLiteral("now")});
}

TEST_F(ProcessDebugWindowTest, TheEnginesQtCategoriesAndOtherThreadsReachTheWindow) {
    qCWarning(lcTestIpc, "peer %d refused", 42);
    // The join makes sure the worker has handed over its line before the events are processed.
    std::thread([] { ZebDebugWindowPrint(QZString("from a worker").ToCStringW()); }).join();
    QApplication::processEvents();  // the worker's line comes through the event loop
    const QStringList lines = LoggedLines();
    ASSERT_EQ(lines.size(), 2) << LogText().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("quillomatics.ipc: peer 42 refused")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("from a worker"));
}

TEST_F(ProcessDebugWindowTest, AChildsWindowIsTitledAfterItsWidgetAndGreets) {
    // Asking for the window is enough to make it, with nothing logged yet.
    ZebDebugWindow* window = ZebGetDebugWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillomatics: Clock"));
    EXPECT_FALSE(window->isVisible()) << "made, not shown";
    const QStringList lines = LogText().split(QLatin1Char('\n'));
    // The greeting ends in a line break, which makes the fourth, empty line. LoggedLines skips all
    // four.
    ASSERT_EQ(lines.size(), 4) << LogText().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Welcome to Quillomatics 2.1 on ")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("Type '/help' for help."));
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(window->pos(), QPoint(50, 100)) << "the default place";
}

class ManagerDebugWindowTest : public DebugWindowTest {
protected:
    // The role is set in the constructor because the base class's SetUp, which runs after it,
    // installs the window with that role.
    ManagerDebugWindowTest() { role = ZebDebugWindowRole::kManager; }
};

TEST_F(ManagerDebugWindowTest, TheManagersWindowIsTheTraysDebugOutput) {
    ZebLogPrint("started");
    ZebDebugWindow* window = ZebGetDebugWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillomatics System Tray Debug Output"));
    EXPECT_EQ(window->GetRole(), ZebDebugWindow::Role::kManager);
    EXPECT_EQ(LogText(), QStringLiteral("started")) << "no greeting";
}

TEST_F(ProcessDebugWindowTest, ARectangleSetWhileTheWindowIsHiddenMovesItWithoutShowingIt) {
    // The four numbers are edges, while QRect takes a size: 700 - 200 gives the width 500 and 450
    // - 150 the height 300. There is no window yet, so the rectangle is remembered for the one
    // made next.
    ZebSetDebugWindowRect(QZEdgeRect{200, 150, 700, 450});
    ZebDebugWindow* window = ZebGetDebugWindow();
    EXPECT_EQ(window->geometry(), QRect(200, 150, 500, 300)) << "a new window opens at the remembered place";
    ZebSetDebugWindowRect(QZEdgeRect{210, 160, 610, 460});
    EXPECT_EQ(window->geometry(), QRect(210, 160, 400, 300));
    EXPECT_FALSE(ZebIsDebugWindowVisible());
    ZebShowDebugWindow();
    ZebSetDebugWindowRect(QZEdgeRect{220, 170, 620, 470});
    EXPECT_TRUE(ZebIsDebugWindowVisible());
    ZebDestroyDebugWindow();
    EXPECT_FALSE(ZebIsDebugWindowVisible());
    // The window was destroyed, so this call makes a new one, which opens at the last rectangle
    // set: 620 - 220 by 470 - 170.
    EXPECT_EQ(ZebGetDebugWindow()->geometry(), QRect(220, 170, 400, 300))
        << "the rectangle outlives the window";
}

TEST_F(ProcessDebugWindowTest, TheSavedRectangleAndTheHistorySurviveARestart) {
    const char* widgetKey = "Software\\Tessivar\\Quillomatics\\Widgets\\Clock";
    // Clears what an earlier run may have stored, so the history starts empty.
    RegistryStore::CurrentUser().DeleteTree(widgetKey);
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    runtime.SetWidgetName(QZString("Clock"));

    ZebDebugWindow* window = ZebGetDebugWindow();
    window->setGeometry(QRect(300, 200, 520, 340));
    for (const char* command : {"first", "second"}) {
        window->CommandField().setText(QString::fromUtf8(command));
        debug_test::PressKey(window->CommandField(), Qt::Key_Return);
    }
    // Stores the window's place, so it has to come while the window still exists.
    ZebSavePreferences(runtime);

    // The next run of the widget: a new process's window, placed when the preferences load.
    ZebUninstallDebugWindow();
    ZebInstallDebugWindow(ZebDebugWindowRole::kChild);
    // Loading comes before the window is asked for, so the new one is made with the restored
    // rectangle.
    ZebLoadPreferences(runtime);
    window = ZebGetDebugWindow();
    EXPECT_EQ(window->geometry(), QRect(300, 200, 520, 340));
    EXPECT_EQ(window->CommandField().History(),
              (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    // The restored history must also work for browsing, starting at the newest command.
    debug_test::PressKey(window->CommandField(), Qt::Key_Up);
    EXPECT_EQ(window->CommandField().text(), QStringLiteral("second"));

    // Another widget has a history of its own.
    ZebUninstallDebugWindow();
    ZebInstallDebugWindow(ZebDebugWindowRole::kChild);
    // The name changes before the new window is made. The runtime still has "Clock", so it is the
    // process's name that picks the history, and Weather has none.
    process.name = "Weather";
    EXPECT_TRUE(ZebGetDebugWindow()->CommandField().History().isEmpty());
    RegistryStore::CurrentUser().DeleteTree(widgetKey);
}

TEST_F(ProcessDebugWindowTest, WithoutAConsoleTheFieldEvaluatesScriptAndPrintsTheValue) {
    // The commands need a script context, and no console is registered that would take them first.
    ASSERT_EQ(ZebJSCreateContext(), 0);
    ZebDebugWindow* window = ZebGetDebugWindow();
    // The first command gives 20 + 1 and prints 21. The second has no value and prints nothing.
    // The third still finds n from the first, but n.missing is undefined, so reading property from
    // it throws an error.
    for (const char* command : {"var n = 20; n + 1", "var quiet = 1;", "n.missing.property"}) {
        window->CommandField().setText(QString::fromUtf8(command));
        debug_test::PressKey(window->CommandField(), Qt::Key_Return);
    }
    EXPECT_EQ(ZebJSDestroyContext(), 0);
    const QStringList lines = LoggedLines();
    // The second line must be the error directly after 21, which shows that the quiet command left
    // no line; more lines may follow.
    ASSERT_GE(lines.size(), 2) << LogText().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("21"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[Clock] ")) &&
                lines[1].contains(QStringLiteral("Console")))
        << "the error, reported under the console's label: " << lines[1].toStdString();
    EXPECT_EQ(ColourOfLine(lines[1]), kRed);
}

}  // namespace
