/*
 * Builds the event record that scripts read: each constructor with arguments fills in its own
 * fields and stamps the modifiers and message time held by ZebInputState. Clicks are counted in a
 * memory kept apart from the records, so the count survives when Current is overwritten. Making a
 * press event is what counts it, so two events made for one press would count two clicks.
 */
#include "render/ZebEvent.h"

#include "render/ZebInputState.h"

namespace {

// A release may come this much later than the double-click time and still end the same click.
constexpr int kReleaseSlackMs = 100;
// Half the side of the box within which a press continues the last click.
constexpr int kClickBoxHalf = 2;

struct ClickMemory {
    std::uint32_t lastTime = 0;
    QPoint lastPoint;
    int count = 0;
};

ClickMemory& Clicks() {
    static ClickMemory memory;
    return memory;
}

}  // namespace

ZebEvent::ZebEvent(int type, QPoint screenPoint, QPoint windowPoint)
    : m_type(type), m_screen(screenPoint), m_window(windowPoint) {
    // The stamp comes first because CountClicks measures with m_time.
    StampInputState();
    if (type == kMouseDown || type == kMouseUp) CountClicks();
}

ZebEvent::ZebEvent(int type, char16_t character, int keyCode)
    : m_type(type), m_character(character), m_keyCode(keyCode) {
    m_screen = ZebInputState::Get().MessagePos();
    StampInputState();
}

ZebEvent::ZebEvent(int type, const QZString& data) : m_type(type), m_data(data) {
    m_screen = ZebInputState::Get().MessagePos();
    StampInputState();
}

ZebEvent& ZebEvent::Current() {
    static ZebEvent current;
    return current;
}

void ZebEvent::ResetClickCounting() { Clicks() = ClickMemory{}; }

const char* ZebEvent::TypeName(int type) {
    switch (type) {
        case kMouseDown:
            return "mousedown";
        case kMouseUp:
            return "mouseup";
        case kKeyPress:
            return "keypress";
        case kKeyDown:
            return "keydown";
        case kKeyUp:
            return "keyup";
        case kMouseMoved:
            return "mousemoved";
        case kRunCommandInBgComplete:
            return "runcommandinbgcomplete";
        case kMessage:
            return "message";
        default:
            return "unknown";
    }
}

void ZebEvent::StampInputState() {
    const ZebInputState& input = ZebInputState::Get();
    m_modifiers = input.ModifierBits();
    m_time = input.MessageTime();
}

// Time and distance are measured from the last press or release, not from the first click. With a
// double-click time of 500, a first press at 1000, a release at 1100 and a press at 1300 in one
// place give counts 1, 1 and 2, and the next release keeps 2 if it comes by 1900.
void ZebEvent::CountClicks() {
    ClickMemory& memory = Clicks();
    const std::uint32_t now = m_time;
    int limit = ZebInputState::Get().DoubleClickTime();
    if (m_type == kMouseUp) limit += kReleaseSlackMs;
    // The difference of two message times, read as signed so that it survives their wrap-around.
    const auto elapsed = static_cast<std::int32_t>(now - memory.lastTime);
    const QPoint last = memory.lastPoint;
    // The upper edges are excluded: after a click at x = 10 the box takes 8 to 11.
    const bool inBox = m_window.x() >= last.x() - kClickBoxHalf && m_window.x() < last.x() + kClickBoxHalf &&
                       m_window.y() >= last.y() - kClickBoxHalf && m_window.y() < last.y() + kClickBoxHalf;
    if (elapsed > limit || !inBox) {
        memory.count = 1;
    } else if (m_type == kMouseDown) {
        ++memory.count;
    }
    memory.lastTime = now;
    memory.lastPoint = m_window;
    m_clickCount = memory.count;
}
