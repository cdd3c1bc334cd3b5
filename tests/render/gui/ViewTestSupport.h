#pragma once
// Fakes and small views for the view and window tests: a widget runtime that records the element
// events it is asked to raise (and can act inside a handler), elements with chosen actions, and a
// view that fills its frame with one colour and is hit anywhere inside it.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/QZRef.h"
#include "core/ZebObject.h"
#include "render/QZView.h"
#include "render/ZebDragData.h"
#include "render/ZebElementEvents.h"
#include "render/ZebEvent.h"

namespace viewtest {

struct RecordedEvent {
    std::string element;  // the element's name, "" for the widget
    std::string event;
    int type;  // the current event's type at that moment
    QPoint viewPoint;
    int clicks;
    int dragKind;  // the drag data's kind at that moment
    std::string Label() const { return element + "/" + event; }
};

class FakeRuntime final : public ZebElementEvents {
public:
    FakeRuntime() : m_previous(ZebSetElementEvents(this)) {}
    ~FakeRuntime() override { ZebSetElementEvents(m_previous); }

    bool TriggerEvent(ZebObject* element, const QZString& event, bool) override {
        const ZebEvent& current = ZebEvent::Current();
        events.push_back({element ? element->GetName().ToStdString() : std::string(), event.ToStdString(),
                          current.GetType(), current.GetViewPoint(), current.GetClickCount(),
                          ZebDragData::Current().GetKind()});
        if (onEvent) onEvent(events.back());
        return true;
    }
    bool ShowAboutBox() override {
        ++aboutRequests;
        return hasAboutBox;
    }

    std::vector<std::string> Labels() const {
        std::vector<std::string> labels;
        for (const RecordedEvent& e : events) labels.push_back(e.Label());
        return labels;
    }

    std::vector<RecordedEvent> events;
    std::function<void(const RecordedEvent&)> onEvent;
    bool hasAboutBox = false;
    int aboutRequests = 0;

private:
    ZebElementEvents* m_previous;
};

inline std::unique_ptr<ZebObject> MakeElement(const char* name, std::initializer_list<const char*> actions) {
    auto element = std::make_unique<ZebObject>();
    element->SetName(QZString(name));
    for (const char* trigger : actions)
        element->SetActionScript(QZString(trigger), QZString("1;"), QZString(), 1);
    return element;
}

// Fills its frame with one colour at the view's opacity; hit anywhere in its frame.
class BoxView : public QZView {
public:
    BoxView(ZebObject* owner, QColor color, QSize size, std::vector<std::string>* log = nullptr)
        : QZView(owner, nullptr), m_color(color), m_size(size), m_log(log) {}

    QSize GetIntrinsicSize() override { return m_size; }
    bool HitTest(int x, int y) override { return GetFrame().contains(x, y); }
    void Draw(QPainter& painter) override {
        painter.setOpacity(GetOpacity() / 255.0);
        painter.fillRect(GetFrame(), m_color);
    }
    void OnWindowChanged(QZWindow* previous) override {
        if (m_log) m_log->push_back(GetWindow() ? "attached" : (previous ? "detached" : "none"));
    }
    void OnSubviewRemoved(QZView*) override {
        if (m_log) m_log->push_back("subview removed");
    }
    void OnKeyFocusChanged(bool hasFocus) override {
        if (m_log) m_log->push_back(hasFocus ? "focus gained" : "focus lost");
    }
    bool OnKeyDown(const ZebKeyMessage& m) override;
    bool OnKeyPress(const ZebKeyMessage& m) override;
    bool OnKeyUp(const ZebKeyMessage& m) override;
    bool OnLineScroll(int lines) override {
        if (m_log) m_log->push_back("scroll " + std::to_string(lines));
        return true;
    }

protected:
    ~BoxView() override {
        if (m_log) m_log->push_back("destroyed");
    }

private:
    QColor m_color;
    QSize m_size;
    std::vector<std::string>* m_log;
};

template <class View, class... Args>
QZRef<QZView> Make(Args&&... args) {
    return QZRef<View>::Make(std::forward<Args>(args)...);
}

// The premultiplied pixel of a colour, as the window's image holds it.
inline QRgb Premultiplied(QColor color) { return qPremultiply(color.rgba()); }

inline QRgb PixelAt(const QImage& image, int x, int y) {
    return image.valid(x, y) ? image.pixel(x, y) : 0xDEADBEEF;
}

}  // namespace viewtest
