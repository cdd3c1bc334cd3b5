#pragma once
// QZScrollBar: the vertical scroll bar of a text area, a child control that lives in its window's
// image. A per-pixel-alpha window shows nothing but the image the engine presents, so a control of
// its own could never appear in it; this one is drawn by the application's style straight into that
// image, at the view's opacity, and every change of its state asks its owner to render again. Clicks
// are mapped to its parts with the style's own hit test: the arrows scroll by a line and the track by
// a page, both repeating while the button is held, and the handle drags. The range, page and
// position come from the editor it scrolls; the bar only reports where the user moved it.
//
// Needs a QApplication for the style; without one it draws nothing and no click hits a part.
// User-interface thread only.
#include <QRect>
#include <QStyle>

class QPainter;
class QStyleOptionSlider;

class QZScrollBar {
public:
    static constexpr int kWidth = 15;
    // The first repeat of a held arrow or track comes after this long, the next ones this often.
    static constexpr int kRepeatDelayMs = 500;
    static constexpr int kRepeatIntervalMs = 50;

    class Owner {
    public:
        virtual ~Owner() = default;
        // The user moved the bar to this position (inside the range).
        virtual void OnScrollBarScroll(int position) = 0;
        // The bar looks different now.
        virtual void OnScrollBarNeedsDisplay() = 0;
        // The repeat timer, which calls Repeat; starting it again replaces the running one.
        virtual void StartScrollBarRepeat(int intervalMs) = 0;
        virtual void StopScrollBarRepeat() = 0;
    };

    explicit QZScrollBar(Owner& owner);
    ~QZScrollBar();
    QZScrollBar(const QZScrollBar&) = delete;
    QZScrollBar& operator=(const QZScrollBar&) = delete;

    // Where the bar sits, in window coordinates.
    void SetGeometry(const QRect& rect);
    const QRect& GetGeometry() const { return m_rect; }
    // The editor's scroll state; a line is singleStep pixels.
    void SetRange(int minimum, int maximum, int page, int position, int singleStep);
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }
    int GetPage() const { return m_page; }
    int GetPosition() const { return m_position; }

    // Everything the bar's picture depends on, to tell whether it must be drawn again.
    struct Look {
        QSize size;
        int minimum;
        int maximum;
        int page;
        int position;
        QStyle::SubControl pressed;
        bool operator==(const Look&) const = default;
    };
    Look GetLook() const { return {m_rect.size(), m_minimum, m_maximum, m_page, m_position, m_pressed}; }

    // The part of the bar at a point (window coordinates), as the style sees it.
    QStyle::SubControl HitTest(QPoint point) const;
    // The part held down, or SC_None.
    QStyle::SubControl GetPressedControl() const { return m_pressed; }
    // A rectangle of a part, in window coordinates.
    QRect GetControlRect(QStyle::SubControl control) const;

    // The left button on the bar (window coordinates).
    void Press(QPoint point);
    void Move(QPoint point);
    void Release();
    // The repeat timer fired.
    void Repeat();

    void Draw(QPainter& painter, int opacity) const;

private:
    QStyleOptionSlider Options() const;
    // Scrolls by the pressed part's step; false when the part no longer applies (the handle reached
    // the pointer while the track was held).
    bool Step();
    void ScrollTo(int position);

    Owner& m_owner;
    QRect m_rect;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_page = 0;
    int m_position = 0;
    int m_singleStep = 1;
    QStyle::SubControl m_pressed = QStyle::SC_None;
    QPoint m_pointer;
    int m_grabOffset = 0;
};
