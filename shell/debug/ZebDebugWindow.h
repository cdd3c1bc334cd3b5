#pragma once
// ZebDebugWindow: the debug window of an engine process - a modeless, resizable dialog with a
// read-only log of coloured lines, the "Evaluate:" command field (in a widget's process only), a
// "Reload" button and a button that ends the process's widget ("Close Widget") or, in the manager,
// the manager ("Exit Quillomatics"). Closing it or pressing Escape only hides it; its content stays.
//
// Lines are written into the log in batches from the event loop: appending a line only queues it,
// and the queue is written at most every kBatchIntervalMs, kFlushBudgetMs at a time, so a script
// that logs without pause pays little per line and the event loop is never held up for long. The
// log keeps at most kMaxOlderCharacters characters of older text plus the newest line, and at most
// kMaxLines lines, dropping the oldest text; the queue is held to the same bounds, so the oldest
// lines of a flood go before they are ever laid out. A hidden window writes nothing until shown.
// Scrolled to its end, the log follows new lines; scrolled up, it keeps showing what it showed. The
// user's selection survives appends.
// Thread: the user-interface thread, which owns it.
#include <QColor>
#include <QDialog>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTimer>
#include <deque>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QZCommandField;

class ZebDebugWindow final : public QDialog {
public:
    enum class Role { kManager, kChild };

    // Older text the log keeps besides the newest line, in characters (a line break counts one).
    static constexpr int kMaxOlderCharacters = 65535;
    // Lines the log keeps at most, however short they are.
    static constexpr int kMaxLines = 5000;
    // How often queued lines are written, and for how long at most before the event loop turns.
    static constexpr int kBatchIntervalMs = 20;
    static constexpr int kFlushBudgetMs = 12;

    // A child's title, used as format with the widget's name, and the manager's.
    static constexpr const char* kChildTitleFormat = "Quillomatics: %s";
    static constexpr const char* kManagerTitle = "Quillomatics System Tray Debug Output";

    explicit ZebDebugWindow(Role role, QWidget* parent = nullptr);
    ~ZebDebugWindow() override;

    Role GetRole() const { return m_role; }

    // Queues one line (a line break follows it), with the date-and-time prefix when asked. The
    // prefix is taken now, not when the line is written.
    void AppendText(const QString& text, const QColor& colour, bool timeStamp);
    // Writes every queued line into the log now.
    void FlushPendingLines();
    int PendingLineCount() const { return static_cast<int>(m_pending.size()); }

    // What the close button does once the window is hidden; by default it asks the process's event
    // loop to quit (posted, so the click's handler returns first).
    void SetQuitAction(std::function<void()> quit) { m_quit = std::move(quit); }
    // Told the whole history (newest first) each time a command joins it.
    void SetHistoryObserver(std::function<void(const QStringList&)> observer) {
        m_historyObserver = std::move(observer);
    }

    QPlainTextEdit& Log() const { return *m_log; }
    QLabel& Label() const { return *m_label; }
    QZCommandField& CommandField() const { return *m_field; }
    QPushButton& ReloadButton() const { return *m_reload; }
    QPushButton& CloseButton() const { return *m_close; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Line {
        QString text;
        int format;  // index into m_formats
    };

    void ExecuteCommand();
    void CloseClicked();
    void ReloadClicked();
    void LayOut();
    void ScheduleBatch(int delayMs);
    void WriteBatch();
    // Writes up to `count` queued lines in one edit; false when the queue is empty.
    bool WriteLines(int count);
    int FormatFor(const QColor& colour);

    Role m_role;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_label = nullptr;
    QZCommandField* m_field = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_close = nullptr;

    // The template's client size and controls, in pixels; resizing moves and grows them from here.
    QSize m_baseSize;
    QRect m_baseLog, m_baseLabel, m_baseField, m_baseReload, m_baseClose;

    std::deque<Line> m_pending;
    qsizetype m_pendingCharacters = 0;  // each line with its line break
    std::vector<QTextCharFormat> m_formats;
    QTimer m_batchTimer;

    std::function<void()> m_quit;
    std::function<void(const QStringList&)> m_historyObserver;
    bool m_executing = false;
};
