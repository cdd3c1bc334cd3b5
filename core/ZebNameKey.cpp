/*
 * Both keys come from one locale function, whose flag is true for the caseless key.
 */
#include "core/ZebNameKey.h"

#include "platform/locale/ZebLocaleCompare.h"

ZebNameKey::ZebNameKey(const QZString& name) : m_sortKey(ZebLocaleSortKey(name.ToStringView(), true)) {}

std::string ZebExactNameSortKey(const QZString& name) { return ZebLocaleSortKey(name.ToStringView(), false); }
