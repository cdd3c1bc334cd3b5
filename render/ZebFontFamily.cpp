/*
 * Resolves a comma list by trying each piece in order, first in a case-folded index of installed
 * names and then in the alias table, before it falls back to the default and generic families. The
 * index is filled in the constructor and stays unchanged afterwards, so a remembered result stays
 * right and can be dropped and worked out again.
 */
#include "render/ZebFontFamily.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <iterator>

#include "render/ZebQtString.h"

namespace {

struct Alias {
    const char* name;
    const char* target;
};

// Each name with the Liberation family that shares its metrics.
constexpr Alias kAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

// A list nobody asked for twice should not grow the memory of a long-running widget for ever.
constexpr qsizetype kMaxResolvedLists = 1024;

QString Folded(const QString& name) { return name.toCaseFolded(); }

}  // namespace

ZebFontCatalog& ZebFontCatalog::Shared() {
    static ZebFontCatalog catalog = [] {
        const QStringList families = QFontDatabase::families();
        // QFontInfo names the family that font matching picks for sans-serif, so the last resort
        // is a concrete family rather than the generic word.
        return ZebFontCatalog(std::vector<QString>(families.begin(), families.end()),
                              QFontInfo(QFont(QStringLiteral("sans-serif"))).family());
    }();
    return catalog;
}

ZebFontCatalog::ZebFontCatalog(const std::vector<QString>& families, QString genericSans)
    : m_genericSans(std::move(genericSans)) {
    for (const QString& family : families) AddFamily(family);
}

void ZebFontCatalog::AddFamily(const QString& family) {
    // This insert replaces an earlier plain entry: with "Foo [A]" listed before "Foo", the key foo
    // first leads to "Foo [A]" and then to "Foo" itself.
    m_installed.insert(Folded(family), family);
    // The database tells same-named families of different foundries apart as "Family [Foundry]";
    // the plain name finds the first of them.
    const qsizetype bracket = family.lastIndexOf(QStringLiteral(" ["));
    if (bracket > 0 && family.endsWith(QLatin1Char(']'))) {
        const QString plain = family.left(bracket);
        if (!m_installed.contains(Folded(plain))) m_installed.insert(Folded(plain), family);
    }
}

std::optional<ZebFontFamily> ZebFontCatalog::Find(const QString& name) const {
    if (name.isEmpty()) return std::nullopt;
    const QString folded = Folded(name);
    if (auto found = m_installed.constFind(folded); found != m_installed.constEnd()) {
        const QString& installed = found.value();
        // The name a script reads back is the family's own, without the foundry.
        const qsizetype bracket = installed.lastIndexOf(QStringLiteral(" ["));
        const QString shown =
            bracket > 0 && installed.endsWith(QLatin1Char(']')) ? installed.left(bracket) : installed;
        return ZebFontFamily{ZebFromQString(shown), installed};
    }
    for (const Alias& alias : kAliases) {
        if (Folded(QLatin1String(alias.name)) != folded) continue;
        // Find("ARIAL") with only Liberation Sans installed gives the name "Arial", spelled as in
        // the table, and draws with Liberation Sans.
        if (auto target = m_installed.constFind(Folded(QLatin1String(alias.target)));
            target != m_installed.constEnd())
            return ZebFontFamily{QZString(alias.name), target.value()};
        return std::nullopt;
    }
    return std::nullopt;
}

ZebFontFamily ZebFontCatalog::FromList(const QZString& names) {
    const QString list = ZebToQString(names);
    if (auto known = m_resolved.constFind(list); known != m_resolved.constEnd()) return known.value();
    std::optional<ZebFontFamily> family;
    // Pieces are not trimmed: in "Foo, Courier New" the second lookup is " Courier New" with its
    // blank, which does not match the plain name.
    for (const QString& piece : list.split(QLatin1Char(','))) {
        family = Find(piece);
        if (family) break;
    }
    // The default goes through Find too, so its alias can serve when Arial itself is absent.
    if (!family) family = Find(QLatin1String(kDefaultFamily));
    if (!family) family = ZebFontFamily{ZebFromQString(m_genericSans), m_genericSans};
    // A full memory is emptied as a whole; callers hold copies, so clearing does not affect them.
    if (m_resolved.size() >= kMaxResolvedLists) m_resolved.clear();
    m_resolved.insert(list, *family);
    return *family;
}

ZebFontFamily ZebFontFamilyFromList(const QZString& names) {
    return ZebFontCatalog::Shared().FromList(names);
}
