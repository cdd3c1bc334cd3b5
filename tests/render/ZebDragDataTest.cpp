/*
 * Checks how the contents of a drag are reduced to one kind and a list of strings. Each test fills
 * a QMimeData, converts it with FromMimeData and reads back the kind and the items. Local files
 * come before text, and addresses are used when the urls are not all local files. The last test
 * works on the shared current record, which keeps its contents until it is reset.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include "render/ZebDragData.h"

namespace {

TEST(ZebDragData, LocalFilesAreFileNamesAndKeepTheirWholePath) {
    // 319 characters in all, with a blank in the name, so shortening the path or escaping the
    // blank would show in the comparisons below.
    const QString longName = "/tmp/" + QString(300, QChar('x')) + "/file name.txt";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(longName), QUrl::fromLocalFile("/home/u/b.png")});
    data.setText("ignored, files come first");
    const ZebDragData drag = ZebDragData::FromMimeData(data);
    EXPECT_EQ(drag.GetKind(), ZebDragData::kFiles);
    ASSERT_EQ(drag.GetItems().size(), 2u);
    // The length counts bytes and size() counts UTF-16 units; they agree because the path is plain
    // ASCII.
    EXPECT_EQ(drag.GetItems()[0].GetLength(), longName.size());
    EXPECT_EQ(drag.GetItems()[0], QZString(longName.toUtf8().constData()));
    EXPECT_EQ(drag.GetItems()[1], QZString("/home/u/b.png"));
}

TEST(ZebDragData, KindsFollowWhatTheDragOffers) {
    struct Case {
        const char* name;
        QList<QUrl> urls;
        QString text;
        // Kept apart from the text, so that a drag without text differs from one that offers an
        // empty string.
        bool hasText;
        int kind;
        std::vector<QZString> items;
    } cases[] = {
        {"web address",
         {QUrl("https://example.com/a?b=1")},
         "",
         false,
         ZebDragData::kUrls,
         {QZString("https://example.com/a?b=1")}},
        {"a file among web addresses makes them all addresses",
         {QUrl::fromLocalFile("/x/y"), QUrl("http://h/")},
         "",
         false,
         ZebDragData::kUrls,
         {QZString("file:///x/y"), QZString("http://h/")}},
        {"text", {}, "h\u00e9llo", true, ZebDragData::kString, {QZString("h\xc3\xa9llo")}},
        {"nothing usable", {}, "", false, ZebDragData::kNone, {}},
    };
    for (const Case& c : cases) {
        QMimeData data;
        if (!c.urls.isEmpty()) data.setUrls(c.urls);
        if (c.hasText) data.setText(c.text);
        // Gives the drag a format of no use here, so the last case tests unusable data rather than
        // an empty object.
        if (!c.hasText && c.urls.isEmpty()) data.setData("application/x-other", "bytes");
        const ZebDragData drag = ZebDragData::FromMimeData(data);
        EXPECT_EQ(drag.GetKind(), c.kind) << c.name;
        EXPECT_EQ(drag.GetItems(), c.items) << c.name;
    }
}

TEST(ZebDragData, ResetEmptiesTheRecord) {
    QMimeData data;
    data.setText("t");
    // Current() returns a reference, so the assignment replaces the shared record itself, and the
    // reset below leaves it empty for whatever runs next.
    ZebDragData::Current() = ZebDragData::FromMimeData(data);
    ASSERT_EQ(ZebDragData::Current().GetKind(), ZebDragData::kString);
    ZebDragData::Current().Reset();
    EXPECT_EQ(ZebDragData::Current().GetKind(), ZebDragData::kNone);
    EXPECT_TRUE(ZebDragData::Current().GetItems().empty());
}

}  // namespace
