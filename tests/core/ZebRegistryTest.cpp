/*
 * Exercises the registry helpers and the record classes against a real store, checking from both
 * sides: what a helper writes is looked up directly in the store, and what the store is given is
 * read back through a helper. Helper paths are relative to the engine key, while the store and the
 * records take paths from the root of the current user. Tests in one process share that store, so
 * several of them compare with the state they found or use names of their own. A second store
 * object plays the other process where outside changes matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/QZRegistryDword.h"
#include "core/QZRegistryString.h"
#include "core/ZebRegistry.h"
#include "platform/registry/RegistryStore.h"

namespace {

// Each test process has a private, empty store of the current user.
RegistryStore& Store() { return RegistryStore::CurrentUser(); }

// Put in front of the path for direct store calls. The ZebReg helpers add it themselves, and
// ZebRegEnginePath does so for records.
const std::string kEngine = "Software\\Tessivar\\Quillomatics";

// Builds the stored form of text: low byte first, then two zero bytes unless the terminator is
// declined. The string "a" becomes 61 00 00 00, exactly four bytes, which is why one case below
// can read it as a number.
std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text, bool terminator = true) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    if (terminator) {
        bytes.insert(bytes.end(), {0, 0});
    }
    return bytes;
}

TEST(ZebRegistry, PathsNameSubKeysOfTheEngineKey) {
    const std::uint8_t positions[] = {1, 2, 3};
    // The part after the last backslash is the value name and the rest is the key, which is
    // created on the way if needed.
    ZebRegWriteBinary(QZString("Widgets\\Clock\\Windows\\Main\\Positions"), positions, 3);
    EXPECT_EQ(Store().QueryValue(kEngine + "\\Widgets\\Clock\\Windows\\Main", "Positions"),
              (RegistryValue{kRegBinary, {1, 2, 3}}));

    ZebRegWriteString(QZString("lastVersion"), QZString("2.1"));
    EXPECT_EQ(Store().QueryValue(kEngine, "lastVersion"), (RegistryValue{kRegSz, Utf16Bytes(u"2.1")}));

    // A record's path is relative to its root, here HKEY_CURRENT_USER itself.
    ASSERT_TRUE(Store().SetValue("", "X", kRegDword, std::vector<std::uint8_t>{5, 0, 0, 0}));
    // Given without ZebRegEnginePath, so the lookup starts at the root; a path with no backslash
    // names a value of the root key itself.
    QZRegistryDword atRoot(QZString("X"));
    EXPECT_EQ(atRoot.GetSubKey(), "");
    EXPECT_EQ(atRoot.Get(), 5u);
    // Unescaped, the path is \\a\b\\\name. Separators at the front and the surplus ones before the
    // name are dropped, which leaves the key a\b.
    QZRegistryString split(QZString("\\\\a\\b\\\\\\name"));
    EXPECT_EQ(split.GetSubKey(), "a\\b");
    EXPECT_EQ(split.GetValueName(), "name");
}

// All cases overwrite the same value "v" with another type and size, then run each reader over it,
// so a reader that kept the previous case's answer would fail.
TEST(ZebRegistry, ReadsFollowTheStoredSizeAndType) {
    struct Case {
        const char* what;
        RegistryValue stored;
        // Needs the dword type, not merely four bytes: the text "a" is refused although it has the
        // right size. A dword stored with one byte is accepted and widened with zeros, so 05 reads
        // as 5.
        bool dwordRead;             // ZebRegReadDword
        std::uint32_t dword;        // its value, when read
        // The record ignores the type and looks only at the size. Up to four bytes are taken, so
        // "a" gives 0x61 and an empty value gives 0, while anything longer gives the default 7.
        std::uint32_t recordDword;  // QZRegistryDword with default 7
        // The bytes are read as UTF-16 whatever their type: 78 56 34 12 gives the units 5678 and
        // 1234. A terminator is not part of the text and may be absent, and an odd last byte is
        // ignored. The default never appears here, because the value exists in each case.
        std::u16string text;        // ZebRegReadString with default "dflt"
        // Only a value of exactly 16 bytes is taken, again whatever its type. "1234567" has seven
        // units and a terminator, 8 * 2 = 16 bytes, and therefore passes for a rectangle, while 12
        // bytes do not.
        bool rect;                  // ZebRegReadRect replaces the default
    };
    const std::vector<Case> cases = {
        {"dword",
         {kRegDword, {0x78, 0x56, 0x34, 0x12}},
         true,
         0x12345678,
         0x12345678,
         u"\u5678\u1234",
         false},
        {"short dword", {kRegDword, {0x05}}, true, 5, 5, u"", false},
        {"text of one character fits four bytes", {kRegSz, Utf16Bytes(u"a")}, false, 0, 0x61, u"a", false},
        {"longer text", {kRegSz, Utf16Bytes(u"ab")}, false, 0, 7, u"ab", false},
        {"text with an odd byte", {kRegSz, {'h', 0, 'i', 0, 'x'}}, false, 0, 7, u"hi", false},
        {"text without terminator", {kRegBinary, Utf16Bytes(u"raw", false)}, false, 0, 7, u"raw", false},
        {"12 bytes",
         {kRegBinary, std::vector<std::uint8_t>(12, 1)},
         false,
         0,
         7,
         u"\u0101\u0101\u0101\u0101\u0101\u0101",
         false},
        {"16 bytes of text", {kRegSz, Utf16Bytes(u"1234567", true)}, false, 0, 7, u"1234567", true},
        {"empty", {kRegBinary, {}}, false, 0, 0, u"", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Store().SetValue(kEngine, "v", c.stored.type, c.stored.data)) << c.what;
        // A value no case stores, so the check below can tell that a refused read leaves the
        // variable alone.
        std::uint32_t dword = 99;
        EXPECT_EQ(ZebRegReadDword(QZString("v"), dword), c.dwordRead) << c.what;
        EXPECT_EQ(dword, c.dwordRead ? c.dword : 99u) << c.what;
        EXPECT_EQ(QZRegistryDword(ZebRegEnginePath(QZString("v")), 7).Get(), c.recordDword) << c.what;
        QZString text;
        ZebRegReadString(QZString("v"), text, QZString("dflt"));
        EXPECT_EQ(text.ToCStringW(), c.text) << c.what;
        QZEdgeRect rect;
        ZebRegReadRect(QZString("v"), rect, QZEdgeRect{-1, -1, 100, 100});
        EXPECT_EQ(rect != (QZEdgeRect{-1, -1, 100, 100}), c.rect) << c.what;
        QZBuffer binary;
        // Existing content must be replaced, even by a stored value of zero bytes. A missing value
        // behaves differently and keeps the buffer, as the next test shows.
        binary.Assign("old", 3);
        ZebRegReadBinary(QZString("v"), binary);
        EXPECT_EQ(std::vector<std::uint8_t>(binary.GetData(), binary.GetData() + binary.GetLength()),
                  c.stored.data)
            << c.what;
        std::uint32_t type = 0;
        EXPECT_TRUE(ZebRegValueExists(QZString("v"), type));
        EXPECT_EQ(type, c.stored.type) << c.what;
    }
}

TEST(ZebRegistry, MissingValuesGiveDefaultsAndCreateNothing) {
    // Other tests of this process may have written below the engine key already: what counts is
    // that these reads add no key.
    const bool engineExisted = Store().KeyExists(kEngine);
    const bool widgetsExisted = Store().KeyExists(kEngine + "\\Widgets");
    std::uint32_t dword = 3;
    // This reader takes no default. The bool and int readers below also return false for a missing
    // value but fill in the default they were given.
    EXPECT_FALSE(ZebRegReadDword(QZString("Widgets\\New\\n"), dword));
    bool flag = false;
    EXPECT_FALSE(ZebRegReadBool(QZString("Widgets\\New\\b"), flag, true));
    EXPECT_TRUE(flag);
    int number = 0;
    EXPECT_FALSE(ZebRegReadInt(QZString("Widgets\\New\\i"), number, -4));
    EXPECT_EQ(number, -4);
    QZString text;
    ZebRegReadString(QZString("Widgets\\New\\s"), text, QZString("\x1B;"));
    EXPECT_STREQ(text.c_str(), "\x1B;");
    QZEdgeRect rect;
    ZebRegReadRect(QZString("Widgets\\New\\r"), rect, QZEdgeRect{1, 2, 3, 4});
    EXPECT_EQ(rect, (QZEdgeRect{1, 2, 3, 4}));
    QZBuffer binary;
    // Filled first because the binary reader has no default either: when the value is missing, the
    // old content stays.
    binary.Assign("keep", 4);
    ZebRegReadBinary(QZString("Widgets\\New\\x"), binary);
    EXPECT_EQ(binary.GetLength(), 4);
    std::uint32_t type = 0;
    EXPECT_FALSE(ZebRegValueExists(QZString("Widgets\\New\\x"), type));
    // Deleting what is not there must be harmless and must not create the key on the way, which
    // the next check covers together with the reads.
    ZebRegDeleteValue(QZString("Widgets\\New\\x"));
    EXPECT_FALSE(Store().KeyExists(kEngine + "\\Widgets\\New"));
    EXPECT_EQ(Store().KeyExists(kEngine + "\\Widgets"), widgetsExisted);
    EXPECT_EQ(Store().KeyExists(kEngine), engineExisted);

    // Text that is not UTF-16 (a low surrogate first) gives the default instead of aborting the read.
    ASSERT_TRUE(Store().SetValue(kEngine, "broken", kRegSz,
                                 Utf16Bytes(u"\xDC00"
                                            u"A")));
    ZebRegReadString(QZString("broken"), text, QZString("fallback"));
    EXPECT_STREQ(text.c_str(), "fallback");
}

TEST(ZebRegistry, TypedValuesRoundTrip) {
    ZebRegWriteBool(QZString("DebugMode"), true);
    ZebRegWriteInt(QZString("Widgets\\Clock\\LastPrefPane"), -3);
    ZebRegWriteString(QZString("Widgets\\Clock\\name"), QZString("Zürich \U0001F570"));
    // Negative coordinates, and a bottom above the top, have to come back unchanged: the rectangle
    // is stored as given and not put in order.
    ZebRegWriteRect(QZString("Widgets\\Clock\\DebugWindowRect"), QZEdgeRect{-10, 20, 300, -400});

    bool flag = false;
    EXPECT_TRUE(ZebRegReadBool(QZString("DebugMode"), flag, false));
    EXPECT_TRUE(flag);
    int number = 0;
    EXPECT_TRUE(ZebRegReadInt(QZString("Widgets\\Clock\\LastPrefPane"), number, 0));
    EXPECT_EQ(number, -3);
    QZString text;
    ZebRegReadString(QZString("Widgets\\Clock\\name"), text, QZString());
    EXPECT_STREQ(text.c_str(), "Zürich \U0001F570");
    // Checks the stored bytes as well, since a matching reader and writer could agree on a wrong
    // form. U+1F570 is stored as the pair D83D DD70.
    EXPECT_EQ(Store().QueryValue(kEngine + "\\Widgets\\Clock", "name"),
              (RegistryValue{kRegSz, Utf16Bytes(u"Zürich \U0001F570")}));
    QZEdgeRect rect;
    ZebRegReadRect(QZString("Widgets\\Clock\\DebugWindowRect"), rect, QZEdgeRect{});
    EXPECT_EQ(rect, (QZEdgeRect{-10, 20, 300, -400}));
    std::uint32_t type = 0;
    ASSERT_TRUE(ZebRegValueExists(QZString("Widgets\\Clock\\DebugWindowRect"), type));
    EXPECT_EQ(type, kRegBinary);
    ZebRegDeleteValue(QZString("Widgets\\Clock\\name"));
    EXPECT_FALSE(ZebRegValueExists(QZString("Widgets\\Clock\\name"), type));
}

TEST(ZebRegistry, RecordsWriteOnlyChangesUnlessForced) {
    const std::string key = kEngine + "\\Widgets\\Clock";
    const QZString path = ZebRegEnginePath(QZString("Widgets\\Clock\\size"));
    QZRegistryDword unforced(path, 0, false);
    // Differs from the default 0 that the absent value yields, so it is written; this also puts 42
    // into the record's cache.
    unforced = 42u;
    ASSERT_EQ(Store().QueryValue(key, "size"), (RegistryValue{kRegDword, {42, 0, 0, 0}}));

    // Another writer changes the value behind the record's back.
    ASSERT_TRUE(Store().SetValue(key, "size", kRegDword, std::vector<std::uint8_t>{9, 0, 0, 0}));
    QZRegistryDword copy(unforced);  // copies the cached 42 without reading
    // Compared with the cached 42 and not with the 9 now in the store, so nothing is written and
    // the other writer's value survives.
    unforced = 42u;
    EXPECT_EQ(Store().QueryValue(key, "size")->data[0], 9) << "an unchanged value is not written again";
    EXPECT_EQ(unforced.Get(), 42u) << "an unforced record keeps its cached value";
    EXPECT_EQ(copy.Get(), 42u);

    QZRegistryDword forced(path, 0, true);
    EXPECT_EQ(forced.Get(), 9u) << "a forced record reads every time";
    forced = 9u;
    ASSERT_TRUE(Store().SetValue(key, "size", kRegDword, std::vector<std::uint8_t>{1, 0, 0, 0}));
    // The record last wrote 9 itself, so only an unconditional write can replace the 1 stored in
    // between.
    forced = 9u;
    EXPECT_EQ(Store().QueryValue(key, "size")->data[0], 9) << "a forced record always writes";

    // Strings compare unit by unit, so a change of case is a change.
    QZRegistryString label(ZebRegEnginePath(QZString("Widgets\\Clock\\label")), CStringW(), false);
    label = u"Hello";
    label = u"hello";
    EXPECT_EQ(Store().QueryValue(key, "label"), (RegistryValue{kRegSz, Utf16Bytes(u"hello")}));
    // Starts with no path at all; CopyFrom brings over the path as well as the text.
    QZRegistryString assigned;
    assigned.CopyFrom(label);
    EXPECT_EQ(assigned.Get(), u"hello");
    EXPECT_EQ(assigned.GetValueName(), "label");

    // ZebRegWriteBool is forced; ZebRegWriteInt and ZebRegWriteString skip values equal to the
    // stored (or, when absent, the empty) one.
    ZebRegWriteInt(QZString("Widgets\\Clock\\zero"), 0);
    ZebRegWriteString(QZString("Widgets\\Clock\\empty"), QZString());
    std::uint32_t type = 0;
    EXPECT_FALSE(ZebRegValueExists(QZString("Widgets\\Clock\\zero"), type));
    EXPECT_FALSE(ZebRegValueExists(QZString("Widgets\\Clock\\empty"), type));
    ZebRegWriteBool(QZString("Widgets\\Clock\\flag"), false);
    EXPECT_EQ(Store().QueryValue(key, "flag"), (RegistryValue{kRegDword, {0, 0, 0, 0}}));
}

TEST(ZebRegistry, DeletingAKeyTreeTakesEveryWidget) {
    // The names cover a direct value, nested keys and a name with % and _, which must be taken as
    // plain characters even though SQL patterns treat them as wildcards.
    for (const char* path : {"Widgets\\Clock\\a", "Widgets\\Clock\\Windows\\Main\\Positions",
                             "Widgets\\Weather\\Windows\\Main\\Deeper\\x", "Widgets\\100%_done\\y"}) {
        ZebRegWriteString(QZString(path), QZString("v"));
    }
    // These two must survive: Locale is a value of the engine key itself, and WidgetsExtra only
    // shares its first letters with Widgets without lying below it.
    ZebRegWriteString(QZString("Locale"), QZString("de"));
    ZebRegWriteString(QZString("WidgetsExtra\\z"), QZString("v"));

    // An empty last element (a widget without a name) names no key and must not delete "Widgets".
    EXPECT_FALSE(ZebRegDeleteKeyTree(QZString("Widgets\\")));
    EXPECT_TRUE(Store().KeyExists(kEngine + "\\Widgets\\Clock"));

    EXPECT_TRUE(ZebRegDeleteKeyTree(QZString("Widgets")));
    EXPECT_FALSE(Store().KeyExists(kEngine + "\\Widgets"));
    QZString text;
    ZebRegReadString(QZString("Locale"), text, QZString());
    EXPECT_STREQ(text.c_str(), "de");
    ZebRegReadString(QZString("WidgetsExtra\\z"), text, QZString());
    EXPECT_STREQ(text.c_str(), "v");
    // The tree is already gone, so the call reports that it deleted nothing.
    EXPECT_FALSE(ZebRegDeleteKeyTree(QZString("Widgets")));
}

TEST(ZebRegistry, ReadsSeeEveryOtherWriterAtOnce) {
    // A second connection to the same database stands for another process.
    RegistryStore other(RegistryStore::CurrentUserPath());
    ZebRegWriteString(QZString("Widgets\\Clock\\city"), QZString("Bern"));
    QZString text;
    // The first pass reads "Bern" twice and then lets the other connection store "Genf"; the
    // second pass must see that at once. Reading twice covers an answer that may be remembered,
    // and the read after the foreign write shows that it is not kept too long.
    for (const char* expected : {"Bern", "Genf"}) {
        ZebRegReadString(QZString("Widgets\\Clock\\city"), text, QZString());
        EXPECT_STREQ(text.c_str(), expected);
        ZebRegReadString(QZString("Widgets\\Clock\\city"), text, QZString());
        EXPECT_STREQ(text.c_str(), expected) << "read again unchanged";
        // Written in another letter case on purpose: key and value names match without regard to
        // case, so this changes the existing city and adds no second one.
        ASSERT_TRUE(other.SetValue(kEngine + "\\widgets\\clock", "CITY", kRegSz, Utf16Bytes(u"Genf")));
    }
    ASSERT_TRUE(other.DeleteTree(kEngine + "\\Widgets"));
    ZebRegReadString(QZString("Widgets\\Clock\\city"), text, QZString("gone"));
    EXPECT_STREQ(text.c_str(), "gone");
    std::uint32_t type = 0;
    EXPECT_FALSE(ZebRegValueExists(QZString("Widgets\\Clock\\city"), type));
}

TEST(ZebRegistry, LumivaneHotKeyLivesAtTheRoot) {
    std::uint32_t key = 0;
    // Starts at 9 so that the expected 0 can only come from the reader filling in its default. The
    // defaults apply only while neither value is stored yet.
    std::uint32_t modifiers = 9;
    ZebRegReadLumivaneHotKey(key, modifiers);
    EXPECT_EQ(key, 119u);
    EXPECT_EQ(modifiers, 0u);

    ZebRegWriteLumivaneHotKey(120, 6);
    EXPECT_EQ(Store().QueryValue("", "LumivaneKey"), (RegistryValue{kRegDword, {120, 0, 0, 0}}));
    EXPECT_EQ(Store().QueryValue("", "LumivaneModifiers"), (RegistryValue{kRegDword, {6, 0, 0, 0}}));
    // Unlike the other settings, the hot key must not appear below the engine key.
    EXPECT_FALSE(Store().QueryValue(kEngine, "LumivaneKey"));
    ZebRegReadLumivaneHotKey(key, modifiers);
    EXPECT_EQ(key, 120u);
    EXPECT_EQ(modifiers, 6u);

    // Forced: written again even when unchanged.
    ASSERT_TRUE(Store().SetValue("", "LumivaneKey", kRegDword, std::vector<std::uint8_t>{1, 0, 0, 0}));
    ZebRegWriteLumivaneHotKey(120, 6);
    EXPECT_EQ(Store().QueryValue("", "LumivaneKey")->data[0], 120);
}

}  // namespace
