/*
 * Builds a tooltip-style Qt widget once, in the constructor, and afterwards only sizes, moves and
 * shows it. The widget stays null without a QApplication, so every later use tests for that, while
 * the position is recorded either way.
 */
#include "render/QZCapsLockBalloon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include "render/ZebQtString.h"

QZCapsLockBalloon::QZCapsLockBalloon(const QZString& title, const QZString& text)
    : m_title(title), m_text(text) {
    // The cast also fails for a plain QCoreApplication or QGuiApplication, under which creating a
    // QWidget would abort the process.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    m_widget = std::make_unique<QWidget>(
        nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    m_widget->setAttribute(Qt::WA_ShowWithoutActivating);
    m_widget->setForegroundRole(QPalette::ToolTipText);
    m_widget->setBackgroundRole(QPalette::ToolTipBase);
    m_widget->setAutoFillBackground(true);
    m_widget->setMaximumWidth(kMaxWidth);
    // Children of the balloon's widget, which deletes them with itself.
    auto* layout = new QHBoxLayout(m_widget.get());
    auto* icon = new QLabel(m_widget.get());
    const int iconSize = m_widget->style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(m_widget->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(m_widget.get());
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // Both texts go into one arg call, so a "%2" inside the title stays literal; escaping keeps a
    // "<" from being read as markup.
    label->setText(QStringLiteral("<b>%1</b><br>%2")
                       .arg(ZebToQString(m_title).toHtmlEscaped(), ZebToQString(m_text).toHtmlEscaped()));
    layout->addWidget(icon);
    layout->addWidget(label, 1);
}

// Defined here because unique_ptr needs the complete QWidget type to delete it.
QZCapsLockBalloon::~QZCapsLockBalloon() = default;

void QZCapsLockBalloon::ShowAt(QPoint screenPoint) {
    m_position = screenPoint;
    if (m_widget == nullptr) return;
    m_widget->adjustSize();
    m_widget->move(screenPoint);
    m_widget->show();
}

bool QZCapsLockBalloon::IsShown() const { return m_widget != nullptr && m_widget->isVisible(); }
