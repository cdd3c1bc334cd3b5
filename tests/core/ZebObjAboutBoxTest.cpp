/*
 * Checks the about box as an ordered store of image paths and text items, then the context menu
 * items that elements refer to. Box reads go by index and give back copies, and an index outside
 * the list yields an empty value. Menu items are owned by the caller and listed by plain pointer,
 * so the later tests destroy items and elements in different orders to show that each side drops
 * its link to the other.
 */
#include "core/ZebObjAboutBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/QZTextSettings.h"
#include "core/ZebObjContextMenuItem.h"

namespace {

TEST(ZebObjAboutBoxTest, ImagesAndTextItemsKeepTheirOrderAndOutOfRangeReadsAreEmpty) {
    ZebObjAboutBox box;
    EXPECT_EQ(box.GetKind(), ZebObject::kKindNone);
    box.AddImages({"Resources/about1.png", "Resources/about2.png"});
    // A second call appends and does not replace, so the three paths sit at indexes 0 to 2, and
    // both 3 and -1 are out of range.
    box.AddImages({"Resources/about3.png"});
    ASSERT_EQ(box.GetImageCount(), 3);
    EXPECT_EQ(box.GetImage(0).ToStdString(), "Resources/about1.png");
    EXPECT_EQ(box.GetImage(2).ToStdString(), "Resources/about3.png");
    EXPECT_TRUE(box.GetImage(3).IsEmpty());
    EXPECT_TRUE(box.GetImage(-1).IsEmpty());

    QZTextSettings version;
    version.text = "Version 2.1";
    version.size = 12;
    // The colour text has no alpha digits, so the 255 passed here supplies it. QZColor lists alpha
    // first, which makes the result {255, 255, 128, 0}.
    version.color.Parse("#FF8000", 255);
    version.shadow.enabled = true;
    version.shadow.hOffset = 1;
    box.AddTextItem(version);
    box.AddTextItem(QZTextSettings());
    ASSERT_EQ(box.GetTextItemCount(), 2);

    QZTextSettings copy = box.GetTextItem(0);
    EXPECT_EQ(copy.text.ToStdString(), "Version 2.1");
    EXPECT_EQ(copy.color, (QZColor{255, 255, 128, 0}));
    EXPECT_TRUE(copy.shadow == version.shadow);
    copy.text = "changed";  // a copy: the box keeps its own item
    EXPECT_EQ(box.GetTextItem(0).text.ToStdString(), "Version 2.1");
    EXPECT_TRUE(box.GetTextItem(5).text.IsEmpty());
}

TEST(ZebObjAboutBoxTest, TextItemsStartOpaqueBlackWithAnOpaqueShadowThatIsOff) {
    const QZTextSettings item;
    EXPECT_TRUE(item.text.IsEmpty() && item.font.IsEmpty() && item.style.IsEmpty());
    EXPECT_EQ(item.size + item.hOffset + item.vOffset, 0);
    EXPECT_EQ(item.color, (QZColor{255, 0, 0, 0}));
    EXPECT_FALSE(item.shadow.enabled);
    EXPECT_EQ(item.shadow.color, (QZColor{255, 0, 0, 0}));
    EXPECT_EQ(item.shadow.opacity, 255);
}

TEST(ZebObjAboutBoxTest, MenuItemStartsEnabledAndUncheckedAndIsReferredToByItsElement) {
    ZebObjContextMenuItem item;
    EXPECT_EQ(item.GetKind(), ZebObject::kKindNone);
    EXPECT_TRUE(item.GetTitle().IsEmpty());
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_FALSE(item.IsChecked());
    item.SetTitle("Refresh");
    item.SetActionScript("onSelect", "refresh();", "", 0);

    ZebObject owner;
    owner.SetContextMenuItems({&item});
    ASSERT_EQ(owner.GetContextMenuItems().size(), 1u);
    EXPECT_EQ(owner.GetContextMenuItems()[0]->GetAction("onSelect").script.ToStdString(), "refresh();");
}

}  // namespace

namespace {

TEST(ZebObjContextMenuItemTest, ListsForgetAnItemThatGoesAndAnItemOutlivesTheElementsListingIt) {
    auto item = std::make_unique<ZebObjContextMenuItem>();
    auto other = std::make_unique<ZebObjContextMenuItem>();
    auto first = std::make_unique<ZebObject>();
    ZebObject second;
    // The item is listed twice on purpose: when it is destroyed both entries must go, leaving just
    // the other one.
    first->SetContextMenuItems({item.get(), other.get(), item.get()});
    second.SetContextMenuItems({item.get()});

    item.reset();  // its script object was finalised while two elements still list it
    EXPECT_EQ(first->GetContextMenuItems(), std::vector<ZebObjContextMenuItem*>{other.get()});
    EXPECT_TRUE(second.GetContextMenuItems().empty());

    // A replaced list no longer ties its items to the element.
    auto replaced = std::make_unique<ZebObjContextMenuItem>();
    second.SetContextMenuItems({replaced.get()});
    // Replacing the list has to undo the link from the old item too, otherwise destroying that
    // item next would act on a list it is no longer in.
    second.SetContextMenuItems({other.get()});
    replaced.reset();
    EXPECT_EQ(second.GetContextMenuItems(), std::vector<ZebObjContextMenuItem*>{other.get()});

    first.reset();  // the item must not reach back into an element that is gone
    other.reset();
    EXPECT_TRUE(second.GetContextMenuItems().empty());
}

}  // namespace
