#pragma once
// What the debug window's tests share: a process set up as a widget's ("Clock", debug level on)
// with the debug window installed as the log sink, and readers of what the log shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <string>

#include "core/ZebApplicationHost.h"
#include "core/ZebLogContext.h"
#include "shell/debug/ZebDebugWindow.h"
#include "shell/debug/ZebProcessDebugWindow.h"

namespace debug_test {

inline void PressKey(QWidget& widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

class WidgetProcess final : public ZebLogContext, public ZebApplicationHost {
public:
    WidgetProcess() : m_previousContext(&ZebGetLogContext()) {
        ZebSetLogContext(this);
        ZebSetApplicationHost(this);
    }
    ~WidgetProcess() override {
        ZebSetApplicationHost(nullptr);
        ZebSetLogContext(m_previousContext);
    }
    int GetDebugLevel() const noexcept override { return level; }
    QZString GetWidgetName() const override { return QZString(name.c_str()); }
    bool IsLumivaneActive() override { return false; }
    bool IsPreferencesDialogOpen() override { return false; }
    bool GetCurrentWidgetName(QZString& widgetName) override {
        widgetName = QZString(name.c_str());
        return !name.empty();
    }
    void ShowWidgetPreferences() override {}
    void PostCloseRequest() override {}

    int level = 2;
    std::string name = "Clock";

private:
    const ZebLogContext* m_previousContext;
};

// The process with the debug window installed in the given role; everything goes at the end.
class DebugWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ZebInstallDebugWindow(role); }
    void TearDown() override { ZebUninstallDebugWindow(); }

    // The window's log once every queued line is written.
    static QString LogText() {
        ZebDebugWindow* window = ZebGetDebugWindow();
        if (window == nullptr) return QStringLiteral("<no window>");
        window->FlushPendingLines();
        return window->Log().toPlainText();
    }
    // The lines of the log after the greeting a child's window starts with.
    static QStringList LoggedLines() {
        QStringList lines = LogText().split(QLatin1Char('\n'));
        while (!lines.isEmpty() &&
               (lines.front().startsWith(QStringLiteral("Welcome to Quillomatics")) ||
                lines.front().startsWith(QStringLiteral("Type '/help'")) || lines.front().isEmpty())) {
            lines.removeFirst();
        }
        return lines;
    }
    // The colour of the text at the start of the first line that begins with `start`.
    static QColor ColourOfLine(const QString& start) {
        ZebDebugWindow* window = ZebGetDebugWindow();
        window->FlushPendingLines();
        for (QTextBlock block = window->Log().document()->begin(); block.isValid(); block = block.next()) {
            if (!block.text().startsWith(start)) continue;
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::NextCharacter);
            return cursor.charFormat().foreground().color();
        }
        return QColor();
    }

    ZebDebugWindowRole role = ZebDebugWindowRole::kChild;
    WidgetProcess process;
};

}  // namespace debug_test
