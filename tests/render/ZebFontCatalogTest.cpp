// Font families from a widget's comma list, over catalogs of chosen families so the results do not
// depend on the fonts of the machine: pieces are taken as they stand, letter case does not count,
// aliases draw with the metric-compatible family but report the name asked for, and the fallbacks
// end at the default family and then the generic one.
#include <gtest/gtest.h>

#include "render/ZebFontFamily.h"
#include "render/ZebQtString.h"

namespace {

const std::vector<QString> kLiberation = {"Liberation Sans", "Liberation Serif", "Liberation Mono",
                                          "DejaVu Sans"};

TEST(ZebFontCatalogTest, ListsResolveToTheFirstInstalledPiece) {
    struct Case {
        const char* list;
        const char* name;  // reported back
        const char* draw;  // drawn with
    } cases[] = {
        {"Liberation Serif", "Liberation Serif", "Liberation Serif"},
        {"liberation SERIF", "Liberation Serif", "Liberation Serif"},
        {"Arial", "Arial", "Liberation Sans"},
        {"arial", "Arial", "Liberation Sans"},
        {"Times New Roman", "Times New Roman", "Liberation Serif"},
        {"Courier New", "Courier New", "Liberation Mono"},
        {"No Such Family qz1,Liberation Mono", "Liberation Mono", "Liberation Mono"},
        // The blank after the comma belongs to the name, so that piece is not found either.
        {"No Such Family qz1, Liberation Mono", "Arial", "Liberation Sans"},
        {" Arial", "Arial", "Liberation Sans"},
        {"", "Arial", "Liberation Sans"},
        {",,", "Arial", "Liberation Sans"},
        {"DejaVu Sans,Arial", "DejaVu Sans", "DejaVu Sans"},
    };
    ZebFontCatalog catalog(kLiberation, "DejaVu Sans");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        for (int round = 0; round < 2; ++round) {  // the second answer comes from the remembered lists
            const ZebFontFamily family = catalog.FromList(QZString(c.list));
            EXPECT_EQ(family.name.ToStdString(), c.name);
            EXPECT_EQ(family.drawFamily.toStdString(), c.draw);
        }
    }
}

TEST(ZebFontCatalogTest, AnInstalledFamilyWinsOverItsAliasAndMissingTargetsFallThrough) {
    ZebFontCatalog withArial({"Arial", "Liberation Sans"}, "Liberation Sans");
    EXPECT_EQ(withArial.FromList(QZString("arial")).drawFamily, "Arial");

    // Without Liberation the aliases find nothing: the default is missing too, so the generic family.
    ZebFontCatalog bare({"DejaVu Sans"}, "DejaVu Sans");
    EXPECT_FALSE(bare.Find("Arial").has_value());
    const ZebFontFamily family = bare.FromList(QZString("Courier New,No Such Family qz1"));
    EXPECT_EQ(family.name.ToStdString(), "DejaVu Sans");
    EXPECT_EQ(family.drawFamily, "DejaVu Sans");

    // Families the database tells apart by foundry are found by their plain name too.
    ZebFontCatalog foundries({"Gelasio [Foundry A]", "Gelasio [Foundry B]"}, "DejaVu Sans");
    const ZebFontFamily plain = foundries.FromList(QZString("gelasio"));
    EXPECT_EQ(plain.name.ToStdString(), "Gelasio");
    EXPECT_EQ(plain.drawFamily, "Gelasio [Foundry A]");
}

}  // namespace
