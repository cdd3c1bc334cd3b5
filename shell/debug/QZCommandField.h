#pragma once
// QZCommandField: the debug window's one-line command field with a history of the last commands,
// newest first, walked with the Up and Down arrow keys. Up starts browsing (the typed text is kept
// aside) and steps to older commands; past the oldest it stops and leaves the text as it is. Down
// steps back to newer commands and, from the newest, ends browsing with the typed text again; from
// past the oldest it shows the second-oldest. Adding a command ends browsing.
// Thread: the user-interface thread.
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <deque>

class QZCommandField final : public QLineEdit {
public:
    static constexpr int kMaxHistory = 100;

    explicit QZCommandField(QWidget* parent = nullptr);

    // Puts the command in front; the oldest goes once there are more than kMaxHistory.
    void AddToHistory(const QString& command);
    // The history, newest first.
    QStringList History() const;
    // Replaces the history (newest first; cut to kMaxHistory) and ends browsing.
    void SetHistory(const QStringList& commands);
    bool IsBrowsing() const { return m_browsing; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Older();
    void Newer();
    void Show(const QString& text);
    int End() const { return static_cast<int>(m_history.size()); }

    std::deque<QString> m_history;  // newest first
    int m_cursor = 0;               // an index into m_history, or End(): past the oldest
    bool m_browsing = false;
    QString m_savedText;
};
