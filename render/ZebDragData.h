#pragma once
// The drag in progress over a widget window, as scripts read it during drag events: a kind and the
// items. Dropped local files are kind 1 with their full paths (never shortened), other URLs kind 2,
// plain text kind 3. User-interface thread only.
#include <vector>

#include "core/QZString.h"

class QMimeData;

class ZebDragData {
public:
    enum Kind : int { kNone = 0, kFiles = 1, kUrls = 2, kString = 3 };

    // The process-wide record.
    static ZebDragData& Current();
    // What a drag offers, files first, then URLs, then text; kind 0 when it offers none of them.
    static ZebDragData FromMimeData(const QMimeData& data);

    int GetKind() const { return m_kind; }
    const std::vector<QZString>& GetItems() const { return m_items; }
    void Reset();

private:
    int m_kind = kNone;
    std::vector<QZString> m_items;
};
