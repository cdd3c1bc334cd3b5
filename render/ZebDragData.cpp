/*
 * Turns what a drag offers into one kind and its items, and holds the record scripts read. URLs
 * are looked at before text, so a drag offering both keeps only its URLs.
 */
#include "render/ZebDragData.h"

#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "render/ZebQtString.h"

ZebDragData& ZebDragData::Current() {
    static ZebDragData current;
    return current;
}

ZebDragData ZebDragData::FromMimeData(const QMimeData& data) {
    ZebDragData result;
    const QList<QUrl> urls = data.hasUrls() ? data.urls() : QList<QUrl>();
    if (!urls.isEmpty()) {
        // One address that is not local makes the whole drag kUrls: a file beside a web link is
        // then listed as its file URL, not its path.
        const bool allFiles =
            std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
        result.m_kind = allFiles ? kFiles : kUrls;
        for (const QUrl& url : urls)
            result.m_items.push_back(ZebFromQString(allFiles ? url.toLocalFile() : url.toString()));
        return result;
    }
    if (data.hasText()) {
        result.m_kind = kString;
        result.m_items.push_back(ZebFromQString(data.text()));
    }
    return result;
}

void ZebDragData::Reset() {
    m_kind = kNone;
    m_items.clear();
}
