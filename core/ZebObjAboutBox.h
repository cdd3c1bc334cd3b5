#pragma once
// ZebObjAboutBox: the widget's about box - the page images in the order given and the text items
// drawn over them. A plain holder: the about-box window reads it when it opens.
// Owned by the widget runtime.
// Thread: the user-interface thread.
#include <vector>

#include "core/QZString.h"
#include "core/QZTextSettings.h"
#include "core/ZebObject.h"

class ZebObjAboutBox : public ZebObject {
public:
    ZebObjAboutBox() = default;

    // Appends the page images, in order.
    void AddImages(const std::vector<QZString>& paths);
    void AddTextItem(const QZTextSettings& item);

    int GetImageCount() const noexcept { return static_cast<int>(m_images.size()); }
    // The image path at the index; "" for an index outside the list.
    QZString GetImage(int index) const;
    int GetTextItemCount() const noexcept { return static_cast<int>(m_textItems.size()); }
    // A copy of the text item at the index; a default item for an index outside the list.
    QZTextSettings GetTextItem(int index) const;

private:
    std::vector<QZString> m_images;
    std::vector<QZTextSettings> m_textItems;
};
