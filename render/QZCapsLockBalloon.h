#pragma once
// QZCapsLockBalloon: the warning a secure text area shows beside itself while Caps Lock is on. A
// small frameless window in the tooltip colours with a warning icon, a bold title and the warning
// text, at most 300 pixels wide, placed with its top-left at a screen point. It never takes the
// keyboard from the field. Showing it needs a QApplication; without one it only holds its texts.
// User-interface thread only.
#include <QPoint>
#include <memory>

#include "core/QZString.h"

class QWidget;

class QZCapsLockBalloon {
public:
    static constexpr int kMaxWidth = 300;

    QZCapsLockBalloon(const QZString& title, const QZString& text);
    ~QZCapsLockBalloon();
    QZCapsLockBalloon(const QZCapsLockBalloon&) = delete;
    QZCapsLockBalloon& operator=(const QZCapsLockBalloon&) = delete;

    void ShowAt(QPoint screenPoint);
    bool IsShown() const;
    QPoint GetPosition() const { return m_position; }
    const QZString& GetTitle() const { return m_title; }
    const QZString& GetText() const { return m_text; }

private:
    QZString m_title;
    QZString m_text;
    QPoint m_position;
    std::unique_ptr<QWidget> m_widget;
};
