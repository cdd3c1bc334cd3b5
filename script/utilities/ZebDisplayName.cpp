/*
 * Takes the name from the path text once the item is known to exist; "/a/b/" gives "b".
 */
#include "script/utilities/ZebDisplayName.h"

#include <string_view>

#include "core/ZebFileTests.h"

QZString ZebGetDisplayName(const QZString& path) {
    if (!ZebItemExists(path)) return QZString();
    std::string_view text = path.ToStringView();
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    // Cutting after the slash would leave the root without a name.
    if (text == "/") return QZString("/");
    const std::size_t slash = text.rfind('/');
    return QZString(slash == std::string_view::npos ? text : text.substr(slash + 1));
}
