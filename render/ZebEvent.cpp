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
    : type_(type), screen_(screenPoint), window_(windowPoint) {
    StampInputState();
    if (type == kMouseDown || type == kMouseUp) CountClicks();
}

ZebEvent::ZebEvent(int type, char16_t character, int keyCode)
    : type_(type), character_(character), keyCode_(keyCode) {
    screen_ = ZebInputState::Get().MessagePos();
    StampInputState();
}

ZebEvent::ZebEvent(int type, const QZString& data) : type_(type), data_(data) {
    screen_ = ZebInputState::Get().MessagePos();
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
    modifiers_ = input.ModifierBits();
    time_ = input.MessageTime();
}

void ZebEvent::CountClicks() {
    ClickMemory& memory = Clicks();
    const std::uint32_t now = time_;
    int limit = ZebInputState::Get().DoubleClickTime();
    if (type_ == kMouseUp) limit += kReleaseSlackMs;
    // The difference of two message times, read as signed so that it survives their wrap-around.
    const auto elapsed = static_cast<std::int32_t>(now - memory.lastTime);
    const QPoint last = memory.lastPoint;
    const bool inBox = window_.x() >= last.x() - kClickBoxHalf && window_.x() < last.x() + kClickBoxHalf &&
                       window_.y() >= last.y() - kClickBoxHalf && window_.y() < last.y() + kClickBoxHalf;
    if (elapsed > limit || !inBox) {
        memory.count = 1;
    } else if (type_ == kMouseDown) {
        ++memory.count;
    }
    memory.lastTime = now;
    memory.lastPoint = window_;
    clickCount_ = memory.count;
}
