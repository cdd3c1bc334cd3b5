#include "shell/debug/QZCommandField.h"

#include <QKeyEvent>

QZCommandField::QZCommandField(QWidget* parent) : QLineEdit(parent) {}

void QZCommandField::AddToHistory(const QString& command) {
    m_history.push_front(command);
    if (End() > kMaxHistory) m_history.pop_back();
    m_browsing = false;
}

QStringList QZCommandField::History() const { return QStringList(m_history.begin(), m_history.end()); }

void QZCommandField::SetHistory(const QStringList& commands) {
    m_history.assign(commands.begin(), commands.begin() + std::min<qsizetype>(commands.size(), kMaxHistory));
    m_browsing = false;
}

void QZCommandField::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Up) {
            Older();
            return;
        }
        if (event->key() == Qt::Key_Down) {
            Newer();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void QZCommandField::Older() {
    if (!m_browsing) {
        m_browsing = true;
        m_savedText = text();
        m_cursor = 0;
    } else if (m_cursor != End()) {
        ++m_cursor;
    }
    if (m_cursor == End()) return;  // past the oldest: the text stays
    Show(m_history[static_cast<size_t>(m_cursor)]);
}

void QZCommandField::Newer() {
    if (!m_browsing) return;
    if (m_cursor == End()) m_cursor = End() - 1;  // back on the oldest first
    // On the newest (or with no history at all) the typed text comes back. With a single command
    // the oldest is the newest, so there is no newer one to step to.
    if (m_cursor <= 0) {
        m_browsing = false;
        Show(m_savedText);
        return;
    }
    --m_cursor;
    Show(m_history[static_cast<size_t>(m_cursor)]);
}

void QZCommandField::Show(const QString& text) {
    setText(text);
    // The caret after the last character; the field scrolls it into view.
    setCursorPosition(static_cast<int>(text.size()));
}
