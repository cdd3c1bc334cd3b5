/*
 * Joins the extensions into one labelled filter and passes it to the modal open dialog.
 */
#include "script/utilities/ZebChooseFile.h"

#include "core/ZebLocalizedString.h"
#include "render/QZModalUI.h"

QZString ZebChooseFileFilter(const std::vector<QZString>& extensions) {
    // Returns before the label is built, so that no extensions means no filter rather than a label
    // with empty brackets.
    if (extensions.empty()) return QZString();
    QZString patterns;
    for (const QZString& extension : extensions) {
        if (!patterns.IsEmpty()) patterns += QZString(" ");
        patterns += QZString("*") + extension;
    }
    return ZebLocalizedFormat("Allowed Types (%s)", patterns.c_str());
}

QZString ZebChooseFile(const std::vector<QZString>& extensions) {
    QZModalUI::FileRequest request;
    request.kind = QZModalUI::FileKind::Open;
    request.filter = ZebChooseFileFilter(extensions);
    return QZModalUI::ChooseFile(request).value_or(QZString());
}
