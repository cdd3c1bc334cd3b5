#include "shell/debug/ZebDebugWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "render/ZebQtString.h"
#include "render/ZebWindowScriptHost.h"
#include "script/utilities/ZebLogTimestamp.h"
#include "shell/debug/QZCommandField.h"
#include "shell/debug/ZebDebugConsole.h"
#include "shell/debug/ZebDialogUnits.h"

namespace {

// The dialog template, in dialog units: client size, then each control's rectangle.
constexpr int kTemplateWidth = 316;
constexpr int kTemplateHeight = 197;
constexpr int kLogRect[] = {7, 7, 302, 133};
constexpr int kLabelRect[] = {7, 145, 31, 8};
constexpr int kFieldRect[] = {7, 156, 302, 14};
constexpr int kReloadRect[] = {7, 176, 49, 14};
constexpr int kCloseRect[] = {65, 176, 68, 14};
// The smallest size the dialog may be dragged to, so that no control's size turns negative.
constexpr int kMinimumWidth = 140;
constexpr int kMinimumHeight = 90;

// Lines written in one edit before the time budget is looked at again.
constexpr int kLinesPerEdit = 64;

QRect FromUnits(const ZebDialogUnits& units, const int (&r)[4]) { return units.Rect(r[0], r[1], r[2], r[3]); }

void PostQuit() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

}  // namespace

ZebDebugWindow::ZebDebugWindow(Role role, QWidget* parent)
    : QDialog(parent), m_role(role), m_quit(&PostQuit) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint);
    setModal(false);
    setSizeGripEnabled(false);
    setFont(ZebDialogUnits::TemplateFont());
    const ZebDialogUnits units(font());

    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    m_log->setUndoRedoEnabled(false);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_label = new QLabel(QStringLiteral("Evaluate:"), this);
    m_field = new QZCommandField(this);
    m_reload = new QPushButton(QStringLiteral("Reload"), this);
    m_close = new QPushButton(
        role == Role::kManager ? QStringLiteral("Exit Quillomatics") : QStringLiteral("Close Widget"), this);
    // Enter belongs to the command field, never to a button.
    for (QPushButton* button : {m_reload, m_close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    m_baseSize = units.Size(kTemplateWidth, kTemplateHeight);
    m_baseLog = FromUnits(units, kLogRect);
    m_baseLabel = FromUnits(units, kLabelRect);
    m_baseField = FromUnits(units, kFieldRect);
    m_baseReload = FromUnits(units, kReloadRect);
    m_baseClose = FromUnits(units, kCloseRect);
    if (role == Role::kManager) {
        // No command field in the manager: the log reaches down to where the field would end.
        m_label->hide();
        m_field->hide();
        m_baseLog.setBottom(m_baseField.bottom());
    }
    setMinimumSize(units.Size(kMinimumWidth, kMinimumHeight));
    resize(m_baseSize);
    LayOut();

    setTabOrder(m_log, m_field);
    setTabOrder(m_field, m_reload);
    setTabOrder(m_reload, m_close);
    if (role == Role::kChild) m_field->setFocus();

    connect(m_field, &QLineEdit::returnPressed, this, [this] { ExecuteCommand(); });
    connect(m_reload, &QPushButton::clicked, this, [this] { ReloadClicked(); });
    connect(m_close, &QPushButton::clicked, this, [this] { CloseClicked(); });

    m_batchTimer.setSingleShot(true);
    connect(&m_batchTimer, &QTimer::timeout, this, [this] { WriteBatch(); });
}

ZebDebugWindow::~ZebDebugWindow() = default;

void ZebDebugWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

void ZebDebugWindow::LayOut() {
    // The log grows with the dialog both ways; the label, the field and the buttons keep their
    // distance from the bottom edge, and the field grows with the width.
    const int dx = width() - m_baseSize.width();
    const int dy = height() - m_baseSize.height();
    m_log->setGeometry(m_baseLog.adjusted(0, 0, dx, dy));
    m_label->setGeometry(m_baseLabel.translated(0, dy));
    m_field->setGeometry(m_baseField.translated(0, dy).adjusted(0, 0, dx, 0));
    m_reload->setGeometry(m_baseReload.translated(0, dy));
    m_close->setGeometry(m_baseClose.translated(0, dy));
}

void ZebDebugWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_pending.empty()) ScheduleBatch(0);
}

void ZebDebugWindow::ExecuteCommand() {
    // A command runs to completion before the field takes the next, also when the script opens a
    // box whose own event loop would let another Enter through.
    if (m_executing) return;
    m_executing = true;
    const QString command = m_field->text();
    (void)ZebGetDebugConsole().ExecuteCommand(ZebFromQString(command));
    m_field->AddToHistory(command);
    m_field->clear();
    m_executing = false;
    if (m_historyObserver) m_historyObserver(m_field->History());
}

void ZebDebugWindow::ReloadClicked() {
    // A widget's process reloads its widget; the manager has none to reload.
    if (m_role == Role::kChild) ZebGetWindowScriptHost().PostReloadWidget();
}

void ZebDebugWindow::CloseClicked() {
    hide();
    if (m_quit) m_quit();
}

int ZebDebugWindow::FormatFor(const QColor& colour) {
    for (size_t i = 0; i < m_formats.size(); ++i) {
        if (m_formats[i].foreground().color() == colour) return static_cast<int>(i);
    }
    QTextCharFormat format;
    format.setForeground(colour);
    m_formats.push_back(format);
    return static_cast<int>(m_formats.size() - 1);
}

void ZebDebugWindow::AppendText(const QString& text, const QColor& colour, bool timeStamp) {
    Line line{timeStamp ? ZebToQString(ZebLogTimestamp()) + text : text, FormatFor(colour)};
    m_pendingCharacters += line.text.size() + 1;
    m_pending.push_back(std::move(line));
    // Queued lines that the log would drop as soon as they were written go now: a line goes once
    // the queued text after it alone fills the older text's share, or there are too many lines.
    while (m_pending.size() > 1) {
        const qsizetype front = m_pending.front().text.size() + 1;
        const qsizetype newest = m_pending.back().text.size() + 1;
        const bool cut = m_pendingCharacters - newest - front >= kMaxOlderCharacters ||
                         m_pending.size() > static_cast<size_t>(kMaxLines);
        if (!cut) break;
        m_pendingCharacters -= front;
        m_pending.pop_front();
    }
    if (isVisible()) ScheduleBatch(kBatchIntervalMs);
}

void ZebDebugWindow::ScheduleBatch(int delayMs) {
    if (m_batchTimer.isActive() && m_batchTimer.remainingTime() <= delayMs) return;
    m_batchTimer.start(delayMs);
}

void ZebDebugWindow::WriteBatch() {
    if (!isVisible()) return;  // written when shown
    QElapsedTimer elapsed;
    elapsed.start();
    while (WriteLines(kLinesPerEdit)) {
        if (elapsed.elapsed() >= kFlushBudgetMs) {
            // The rest with the next batch: meanwhile the event loop serves everything else, and
            // lines of a flood that the log would drop anyway go from the queue unwritten.
            if (!m_pending.empty()) ScheduleBatch(kBatchIntervalMs);
            return;
        }
    }
}

void ZebDebugWindow::FlushPendingLines() {
    while (WriteLines(kLinesPerEdit)) {}
    m_batchTimer.stop();
}

bool ZebDebugWindow::WriteLines(int count) {
    if (m_pending.empty()) return false;
    QTextDocument& document = *m_log->document();
    QScrollBar& bar = *m_log->verticalScrollBar();
    const bool atBottom = bar.value() >= bar.maximum();
    // What the view shows at its top, to keep it there when text above it goes.
    const int topPosition = atBottom ? 0 : m_log->cursorForPosition(QPoint(0, 0)).position();

    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    int removed = 0;
    const qsizetype queuedOlder = m_pendingCharacters - (m_pending.back().text.size() + 1);
    if (!document.isEmpty() &&
        (queuedOlder >= kMaxOlderCharacters || m_pending.size() >= static_cast<size_t>(kMaxLines))) {
        // The queue alone fills the log: none of the present text would stay.
        removed = document.characterCount();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
    }
    cursor.movePosition(QTextCursor::End);
    for (int i = 0; i < count && !m_pending.empty(); ++i) {
        Line& line = m_pending.front();
        if (!document.isEmpty()) cursor.insertBlock();
        cursor.insertText(line.text, m_formats[static_cast<size_t>(line.format)]);
        m_pendingCharacters -= line.text.size() + 1;
        m_pending.pop_front();
    }
    // The oldest text goes: all but kMaxOlderCharacters before the newest line, and whole lines
    // beyond kMaxLines.
    int cut = std::max(0, document.lastBlock().position() - kMaxOlderCharacters);
    if (document.blockCount() > kMaxLines) {
        cut = std::max(cut, document.findBlockByNumber(document.blockCount() - kMaxLines).position());
    }
    if (cut > 0) {
        QTextCursor head(&document);
        head.setPosition(cut, QTextCursor::KeepAnchor);
        head.removeSelectedText();
        removed += cut;
    }
    cursor.endEditBlock();

    if (atBottom) {
        bar.setValue(bar.maximum());
    } else if (removed > 0) {
        const QTextBlock top = document.findBlock(std::max(0, topPosition - removed));
        bar.setValue(top.isValid() ? top.firstLineNumber() : 0);
    }
    return true;
}
