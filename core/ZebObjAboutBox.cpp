/*
 * Appends to two lists and hands out copies of their entries by index; an entry keeps its index,
 * since nothing is removed or reordered.
 */
#include "core/ZebObjAboutBox.h"

void ZebObjAboutBox::AddImages(const std::vector<QZString>& paths) {
    m_images.insert(m_images.end(), paths.begin(), paths.end());
}

void ZebObjAboutBox::AddTextItem(const QZTextSettings& item) { m_textItems.push_back(item); }

QZString ZebObjAboutBox::GetImage(int index) const {
    // Tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= GetImageCount()) return QZString();
    return m_images[static_cast<size_t>(index)];
}

QZTextSettings ZebObjAboutBox::GetTextItem(int index) const {
    if (index < 0 || index >= GetTextItemCount()) return QZTextSettings();
    return m_textItems[static_cast<size_t>(index)];
}
