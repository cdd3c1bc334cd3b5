/*
 * Passes window properties to the widget window made in the constructor, and falls back to the
 * values in ZebWindowElement when the factory gave none. Position and size are not cached here but
 * read from the window's current frame, so they follow moves made elsewhere. Levels exist in two
 * numberings, the stored one and the element's code one higher, and GetLevel is the place where
 * they are converted. Fade and MoveTo only build animations, starting from the values read at that
 * moment.
 */
#include "core/ZebObjWindow.h"

#include "core/ZebApplicationHost.h"
#include "core/ZebElementFactory.h"
#include "core/ZebWidgetRuntime.h"

namespace {

struct LevelWord {
    const char* word;
    int level;
};

// Several words may share a level: "desktop" sets the same level as "below" and reads back as
// "below".
constexpr LevelWord kLevelWords[] = {
    {"desktop", ZebObjWindow::kLevelBelow},     {"below", ZebObjWindow::kLevelBelow},
    {"normal", ZebObjWindow::kLevelNormal},     {"topMost", ZebObjWindow::kLevelTopMost},
    {"floating", ZebObjWindow::kLevelFloating}, {"lumivane", ZebObjWindow::kLevelLumivane},
};

// A window fades linearly.
constexpr int kFadeEasing = 0;

}  // namespace

// The factory receives this element before m_window is set, so a property read during that call
// comes from the base values.
ZebObjWindow::ZebObjWindow() {
    SetKind(kKindWindow);
    SetHAlign(kAlignCenter);
    m_window = ZebGetElementFactory().CreateWidgetWindow(*this);
}

// Drops the widget window while the element's own members still exist, since it was created with a
// reference to this element.
ZebObjWindow::~ZebObjWindow() { m_window.reset(); }

int ZebObjWindow::GetHOffset() const {
    return m_window ? m_window->GetWindowFrame().left : ZebWindowElement::GetHOffset();
}

void ZebObjWindow::SetHOffset(int hOffset) {
    if (m_window) {
        m_window->SetX(hOffset);
    } else {
        ZebWindowElement::SetHOffset(hOffset);
    }
}

int ZebObjWindow::GetVOffset() const {
    return m_window ? m_window->GetWindowFrame().top : ZebWindowElement::GetVOffset();
}

void ZebObjWindow::SetVOffset(int vOffset) {
    if (m_window) {
        m_window->SetY(vOffset);
    } else {
        ZebWindowElement::SetVOffset(vOffset);
    }
}

int ZebObjWindow::GetWidth() const {
    if (!m_window) return ZebWindowElement::GetWidth();
    const QZEdgeRect frame = m_window->GetWindowFrame();
    // The frame holds edges, not a size: left 100 and right 340 give a width of 240.
    return frame.right - frame.left;
}

void ZebObjWindow::SetWidth(int width) {
    if (m_window) {
        m_window->SetWidth(width);
    } else {
        ZebWindowElement::SetWidth(width);
    }
}

int ZebObjWindow::GetHeight() const {
    if (!m_window) return ZebWindowElement::GetHeight();
    const QZEdgeRect frame = m_window->GetWindowFrame();
    return frame.bottom - frame.top;
}

void ZebObjWindow::SetHeight(int height) {
    if (m_window) {
        m_window->SetHeight(height);
    } else {
        ZebWindowElement::SetHeight(height);
    }
}

int ZebObjWindow::GetOpacity() const {
    return m_window ? m_window->GetWindowOpacity() : ZebWindowElement::GetOpacity();
}

void ZebObjWindow::SetOpacity(int opacity) {
    if (m_window) {
        m_window->SetWindowOpacity(opacity);
    } else {
        ZebWindowElement::SetOpacity(opacity);
    }
}

bool ZebObjWindow::SetVisible(bool visible) {
    // The flag is recorded before the early returns below, so the wish to be shown or hidden is
    // kept even when the window is not touched.
    ZebWindowElement::SetVisible(visible);
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    // While the widget loads, the load shows the window once it is complete.
    if (!runtime.IsLoaded() || !m_window) return visible;
    // GetLevel gives the element's code, so the comparison is with 6, not with the stored level 5.
    // The return applies to hiding as well as showing.
    if (!ZebGetApplicationHost().IsLumivaneActive() && GetLevel() == kLevelCodeLumivane) return visible;
    // The views are attached before the window is shown, so that it does not appear without them.
    runtime.AttachViewsToMainWindow();
    m_window->ShowAnimated(visible);
    return visible;
}

QZRef<ZebElementAnimation> ZebObjWindow::Fade(int targetOpacity, int durationMs, int /*ignored*/) {
    // Starts from the opacity at the time of the call: at 255, Fade(0, 500, 0) makes a fade from
    // 255 to 0.
    return ZebGetElementFactory().CreateFade(*this, GetOpacity(), targetOpacity, durationMs, kFadeEasing);
}

QZRef<ZebElementAnimation> ZebObjWindow::MoveTo(int x, int y, int durationMs, int easing) {
    return ZebGetElementFactory().CreateMove(*this, GetHOffset(), GetVOffset(), x, y, durationMs, easing);
}

int ZebObjWindow::GetLevel() const {
    const int level = m_window ? m_window->GetLevel() : kLevelNormal;
    // Stored level 3 gives code 4, while a stored 0 or 9 is out of range and gives 3, the code of
    // normal.
    return level >= kLevelBelow && level <= kLevelLumivane ? level + 1 : kLevelNormal + 1;
}

QZString ZebObjWindow::GetLevelName() const {
    switch (m_window ? m_window->GetLevel() : kLevelNormal) {
        case kLevelBelow:
            return QZString("below");
        case kLevelTopMost:
            return QZString("topMost");
        case kLevelFloating:
            return QZString("floating");
        case kLevelLumivane:
            return QZString("lumivane");
        default:
            return QZString("normal");
    }
}

void ZebObjWindow::SetLevelByName(const QZString& level) {
    // A word outside the table sets the normal level rather than keeping the current one. Without
    // a widget window the word is dropped, and GetLevel goes on reporting normal.
    int value = kLevelNormal;
    for (const LevelWord& entry : kLevelWords) {
        if (level.Compare(entry.word, 1) == 0) {
            value = entry.level;
            break;
        }
    }
    if (m_window) m_window->SetLevel(value);
}

void ZebObjWindow::RestorePosition() {
    if (m_window) m_window->RestorePosition();
}

void ZebObjWindow::SetLocked(bool locked) {
    if (m_window) m_window->SetLocked(locked);
}

void ZebObjWindow::MarkMainWidgetWindow() {
    if (m_window) m_window->MarkMainWidgetWindow();
}

void ZebObjWindow::SetWidgetWindowName(const QZString& name) {
    if (m_window) m_window->SetWindowName(name);
}
