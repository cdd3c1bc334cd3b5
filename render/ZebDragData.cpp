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
        const bool allFiles =
            std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
        result.kind_ = allFiles ? kFiles : kUrls;
        for (const QUrl& url : urls)
            result.items_.push_back(ZebFromQString(allFiles ? url.toLocalFile() : url.toString()));
        return result;
    }
    if (data.hasText()) {
        result.kind_ = kString;
        result.items_.push_back(ZebFromQString(data.text()));
    }
    return result;
}

void ZebDragData::Reset() {
    kind_ = kNone;
    items_.clear();
}
