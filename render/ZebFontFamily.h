#pragma once
// Font families by the names widgets give them. A widget names its font as a comma list of family
// names; each piece is tried as it stands (blanks are part of the name, letter case is not), and the
// first installed family wins. When none is installed the engine's default family is used, and when
// even that is missing the font database's generic sans-serif family.
//
// Widgets were written for the fonts of another desktop ("Arial", "Times New Roman", "Courier New").
// A small alias table maps those names to the metric-compatible Liberation families installed with
// the engine, so texts keep the widths their authors measured. When a name matched through an alias,
// the name reported back is the alias's own (a script reading the font sees "Arial"), while the text
// draws with the Liberation family. An installed family of the requested name always wins over the
// alias.
//
// The installed families are read once per process and every resolved list is remembered, so
// resolving a font again never asks the font database (or fontconfig below it). Thread: the
// user-interface thread; the shared catalog needs the QGuiApplication.
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "core/QZString.h"

struct ZebFontFamily {
    // The family as the widget sees it (written back into the text's font).
    QZString name;
    // The installed family the text draws with.
    QString drawFamily;

    bool operator==(const ZebFontFamily& other) const {
        return name.ToStringView() == other.name.ToStringView() && drawFamily == other.drawFamily;
    }
};

class ZebFontCatalog {
public:
    // The family used when no name of a list is installed.
    static constexpr const char* kDefaultFamily = "Arial";

    // The catalog of the font database, read at the first call.
    static ZebFontCatalog& Shared();

    // A catalog over the given installed families, with genericSans as the last resort.
    ZebFontCatalog(const std::vector<QString>& families, QString genericSans);

    // One name: the installed family of that name, else the installed target of its alias; nothing
    // when neither is installed.
    std::optional<ZebFontFamily> Find(const QString& name) const;
    // The comma list rule above; never fails.
    ZebFontFamily FromList(const QZString& names);

private:
    void AddFamily(const QString& family);

    QHash<QString, QString> m_installed;  // case-folded name -> the family as installed
    QString m_genericSans;
    QHash<QString, ZebFontFamily> m_resolved;  // list text -> its family
};

// ZebFontCatalog::Shared().FromList(names); the text view and the text area resolve fonts with it.
ZebFontFamily ZebFontFamilyFromList(const QZString& names);
