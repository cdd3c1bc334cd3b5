#pragma once
// ZebRedrawPass: the redraw-and-visibility pass that follows every script run - render every widget
// window whose content changed and fade in the windows whose element became visible. The rendering
// layer installs its pass at start-up; until then the neutral pass does nothing, so runs simply
// leave the windows as they are.
// Thread: the user-interface thread.

class ZebRedrawPass {
public:
    virtual ~ZebRedrawPass() = default;
    virtual void Run() = 0;
};

// Installs the pass (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetRedrawPass(ZebRedrawPass* pass) noexcept;
ZebRedrawPass& ZebGetRedrawPass() noexcept;
