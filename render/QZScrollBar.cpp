/*
 * Turns mouse input on a vertical scroll bar into positions and paints the bar with the
 * application's style. Press finds the part under the pointer and keeps it in m_pressed, which
 * Move, Step, Repeat and Release then act on. User movement goes through ScrollTo, which limits
 * the position and tells the owner, while SetRange stores the editor's values silently. The style
 * works from the bar's own origin, so hit tests, part rectangles and drawing convert from or to
 * window coordinates.
 */
#include "render/QZScrollBar.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionSlider>
#include <algorithm>

namespace {

QStyle* Style() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr ? QApplication::style()
                                                                                : nullptr;
}

}  // namespace

QZScrollBar::QZScrollBar(Owner& owner) : m_owner(owner) {}

QZScrollBar::~QZScrollBar() {
    // A held part may have a repeat pending that would call into a destroyed bar. The owner is
    // called here, so it must outlive the bar.
    if (m_pressed != QStyle::SC_None) m_owner.StopScrollBarRepeat();
}

void QZScrollBar::SetGeometry(const QRect& rect) { m_rect = rect; }

void QZScrollBar::SetRange(int minimum, int maximum, int page, int position, int singleStep) {
    m_minimum = minimum;
    // The maximum is settled before the position is clamped, since std::clamp needs ordered
    // bounds. Minimum 0, maximum -5 and position 12 give the range 0 to 0 and position 0.
    m_maximum = std::max(maximum, minimum);
    m_page = std::max(page, 0);
    m_position = std::clamp(position, m_minimum, m_maximum);
    m_singleStep = std::max(singleStep, 1);
}

QStyleOptionSlider QZScrollBar::Options() const {
    // Styles place the parts from the option's origin, so the bar works in coordinates of its own.
    QStyleOptionSlider options;
    options.rect = QRect(QPoint(0, 0), m_rect.size());
    options.orientation = Qt::Vertical;
    options.direction = Qt::LeftToRight;
    options.minimum = m_minimum;
    options.maximum = m_maximum;
    options.pageStep = std::max(m_page, 1);
    options.singleStep = m_singleStep;
    options.sliderPosition = m_position;
    options.sliderValue = m_position;
    options.upsideDown = false;
    options.subControls = QStyle::SC_All;
    options.activeSubControls = m_pressed;
    options.state = QStyle::State_Active;
    // With an empty range there is nothing to scroll, so the style is told the bar is disabled.
    if (m_maximum > m_minimum) options.state |= QStyle::State_Enabled;
    if (m_pressed != QStyle::SC_None) options.state |= QStyle::State_Sunken;
    if (qGuiApp != nullptr) options.palette = QGuiApplication::palette();
    return options;
}

QStyle::SubControl QZScrollBar::HitTest(QPoint point) const {
    QStyle* style = Style();
    if (style == nullptr || !m_rect.contains(point)) return QStyle::SC_None;
    const QStyleOptionSlider options = Options();
    return style->hitTestComplexControl(QStyle::CC_ScrollBar, &options, point - m_rect.topLeft(), nullptr);
}

QRect QZScrollBar::GetControlRect(QStyle::SubControl control) const {
    QStyle* style = Style();
    if (style == nullptr) return QRect();
    const QStyleOptionSlider options = Options();
    return style->subControlRect(QStyle::CC_ScrollBar, &options, control, nullptr)
        .translated(m_rect.topLeft());
}

void QZScrollBar::ScrollTo(int position) {
    position = std::clamp(position, m_minimum, m_maximum);
    // Stops at the ends without calling the owner. In a range of 0 to 100, a step of 20 from 95
    // gives 100, and the next one returns here.
    if (position == m_position) return;
    // Stored before the callbacks, so an owner that reads the position back during them gets the
    // new one.
    m_position = position;
    m_owner.OnScrollBarScroll(position);
    m_owner.OnScrollBarNeedsDisplay();
}

// True means the part still applies, even when ScrollTo changed nothing at the end of the range; a
// held arrow thus goes on repeating.
bool QZScrollBar::Step() {
    switch (m_pressed) {
        case QStyle::SC_ScrollBarAddLine:
            ScrollTo(m_position + m_singleStep);
            return true;
        case QStyle::SC_ScrollBarSubLine:
            ScrollTo(m_position - m_singleStep);
            return true;
        case QStyle::SC_ScrollBarAddPage:
        case QStyle::SC_ScrollBarSubPage:
            // The track scrolls until the handle arrives under the pointer.
            if (HitTest(m_pointer) != m_pressed) return false;
            ScrollTo(m_position + (m_pressed == QStyle::SC_ScrollBarAddPage ? m_page : -m_page));
            return true;
        default:
            return false;
    }
}

void QZScrollBar::Press(QPoint point) {
    // Ends an earlier hold whose release did not arrive, including its repeat.
    Release();
    // Pointer and part must both be set before Step, which tests one against the other for the
    // track.
    m_pointer = point;
    m_pressed = HitTest(point);
    switch (m_pressed) {
        case QStyle::SC_ScrollBarSlider:
            // Remembers where the handle was gripped, so it does not jump to the pointer on the
            // first move. A press at 130 on a handle starting at 120 stores 10.
            m_grabOffset = point.y() - GetControlRect(QStyle::SC_ScrollBarSlider).top();
            break;
        case QStyle::SC_ScrollBarAddLine:
        case QStyle::SC_ScrollBarSubLine:
        case QStyle::SC_ScrollBarAddPage:
        case QStyle::SC_ScrollBarSubPage:
            Step();
            m_owner.StartScrollBarRepeat(kRepeatDelayMs);
            break;
        default:
            m_pressed = QStyle::SC_None;
            return;
    }
    m_owner.OnScrollBarNeedsDisplay();
}

void QZScrollBar::Move(QPoint point) {
    // Recorded even when no handle is dragged, because Step compares the latest pointer with the
    // held part of the track.
    m_pointer = point;
    if (m_pressed != QStyle::SC_ScrollBarSlider) return;
    const QRect groove = GetControlRect(QStyle::SC_ScrollBarGroove);
    const QRect handle = GetControlRect(QStyle::SC_ScrollBarSlider);
    // The handle's top can travel the groove's height less its own. With groove top 20, height
    // 200, handle 50 and grip offset 10, a pointer at 105 is 75 along a span of 150, so a range of
    // 0 to 300 gives 150.
    const int span = groove.height() - handle.height();
    ScrollTo(
        QStyle::sliderValueFromPosition(m_minimum, m_maximum, point.y() - m_grabOffset - groove.top(), span));
}

void QZScrollBar::Release() {
    if (m_pressed == QStyle::SC_None) return;
    // Cleared before the owner is called, so a redraw made during the callback shows the part
    // released.
    m_pressed = QStyle::SC_None;
    m_owner.StopScrollBarRepeat();
    m_owner.OnScrollBarNeedsDisplay();
}

void QZScrollBar::Repeat() {
    // After a release m_pressed is SC_None and Step returns false, so a late timer call neither
    // scrolls nor starts another repeat.
    if (!Step()) return;
    // After the first delay the repeats come quicker.
    m_owner.StartScrollBarRepeat(kRepeatIntervalMs);
}

void QZScrollBar::Draw(QPainter& painter, int opacity) const {
    QStyle* style = Style();
    if (style == nullptr || m_rect.isEmpty()) return;
    const QStyleOptionSlider options = Options();
    painter.save();
    // Multiplies into the painter's current opacity: 51 on a painter at 1.0 gives 0.2. The
    // surrounding save and restore keep this and the shift from reaching later drawing.
    painter.setOpacity(painter.opacity() * std::clamp(opacity, 0, 255) / 255.0);
    painter.translate(m_rect.topLeft());
    style->drawComplexControl(QStyle::CC_ScrollBar, &options, &painter, nullptr);
    painter.restore();
}
