#pragma once
// Stands in for the platform's message-box kit behind ZebMessageBox: a modal box through the
// modal-UI service (render/QZModalUI) with the caption, the text, the buttons in the order given and
// the engine's icon, kept above other windows. It promises ZebMessageBox's answers: the number (from
// 1) of the button chosen, 1 for the single "OK" of a box without buttons, 0 for a box closed
// without a choice. Headless runs answer through the service's automatic mode (0 unless
// QUILLOMATICS_MODAL asks for a button).
// Thread: the user-interface thread.
#include "core/ZebMessageBox.h"

class ZebModalMessageBoxHost final : public ZebMessageBoxHost {
public:
    int ShowMessageBox(const QZString& title, const QZString& text,
                       const std::vector<QZString>& buttons) override;
};
