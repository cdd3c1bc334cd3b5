#pragma once
// ZebMessageBox: the engine's one message box, for every layer (the core's failure boxes among
// them). The box itself is drawn by a higher layer, which installs its host at start-up; until then
// the neutral host shows nothing and answers 0, as a box closed without a choice.
// Thread: the user-interface thread.
#include <vector>

#include "core/QZString.h"

class ZebMessageBoxHost {
public:
    virtual ~ZebMessageBoxHost() = default;
    // Shows a modal box with the title, the text and the buttons in order (none: a single "OK"
    // button), on top of other windows, with the engine's icon. Returns the number (from 1) of the
    // button chosen, or 0 when the box ended without a choice.
    virtual int ShowMessageBox(const QZString& title, const QZString& text,
                               const std::vector<QZString>& buttons) = 0;
};

// Installs the host (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetMessageBoxHost(ZebMessageBoxHost* host) noexcept;
// The installed host, or the neutral one.
ZebMessageBoxHost& ZebGetMessageBoxHost() noexcept;

// Shows the box with up to three buttons; empty button texts are left out, so the result 1, 2 or 3
// numbers the buttons shown (when only button2 has a text, that button answers 1). Without any
// button text the box has one "OK" button, which answers 1. 0: closed without a choice. The texts
// come already localised; the caller chooses the title.
int ZebMessageBox(const QZString& title, const QZString& text, const QZString& button1 = QZString(),
                  const QZString& button2 = QZString(), const QZString& button3 = QZString());
