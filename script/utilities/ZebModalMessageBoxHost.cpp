/*
 * Hands the request to the modal-UI service and narrows its answer to a button number.
 */
#include "script/utilities/ZebModalMessageBoxHost.h"

#include <algorithm>

#include "render/QZModalUI.h"

int ZebModalMessageBoxHost::ShowMessageBox(const QZString& title, const QZString& text,
                                           const std::vector<QZString>& buttons) {
    QZModalUI::MessageBox box;
    box.title = title;
    box.text = text;
    box.buttons = buttons;
    box.icon = QZModalUI::Icon::Engine;
    // An empty list still allows answer 1; with two buttons an answer of 3 becomes 0.
    const int shown = std::max<int>(1, static_cast<int>(buttons.size()));
    const int answer = QZModalUI::ShowMessageBox(box);
    return answer >= 1 && answer <= shown ? answer : 0;
}
