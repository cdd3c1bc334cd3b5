/*
 * Fills an ordered map from the first strings file that loads, then lays a hash index of views and
 * pointers over it. The two must be rebuilt together, since the index points into the map.
 */
#include "core/ZebLocalizedTextTable.h"

namespace {

QZString FileOf(const QZString& resourcesFolder, const QZString& folder) {
    return resourcesFolder + QZString("/") + folder + QZString("/") +
           QZString(ZebLocalizedTextTable::kFileName);
}

}  // namespace

void ZebLocalizedTextTable::Load(const QZString& resourcesFolder, const QZString& locale) {
    // Cleared before the map, because its views point into the keys that the next line frees.
    m_byBytes.clear();
    m_texts.clear();
    if (!resourcesFolder.IsEmpty()) {
        if (!StringFileParser().LoadFile(FileOf(resourcesFolder, locale), m_texts) &&
            !StringFileParser().LoadFile(FileOf(resourcesFolder, locale.Mid(0, 2)), m_texts)) {
            StringFileParser().LoadFile(FileOf(resourcesFolder, QZString(kFallbackFolder)), m_texts);
        }
    }
    Index();
}

void ZebLocalizedTextTable::Index() {
    m_byBytes.reserve(m_texts.size());
    for (const auto& [key, text] : m_texts) m_byBytes.emplace(key.ToStringView(), &text);
}

const QZString* ZebLocalizedTextTable::Find(std::string_view key) const {
    const auto hit = m_byBytes.find(key);
    if (hit != m_byBytes.end()) return hit->second;
    // With no texts the slower search cannot succeed, so the key is not converted at all.
    if (m_texts.empty()) return nullptr;
    try {
        return Find(QZString(key));
    } catch (const QZString::InvalidEncoding&) {
        // A key the string type rejects counts as absent instead of throwing at the caller.
        return nullptr;
    }
}

const QZString* ZebLocalizedTextTable::Find(const QZString& key) const {
    const auto hit = m_byBytes.find(key.ToStringView());
    if (hit != m_byBytes.end()) return hit->second;
    const auto found = m_texts.find(key);
    return found == m_texts.end() ? nullptr : &found->second;
}
