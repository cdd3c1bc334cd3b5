#pragma once
// QZXMLAttributes: the attributes of an element or processing instruction, kept in QZString order
// of their names with one value per name (the first one given stays). Stored as a sorted array:
// elements carry a handful of attributes, and a whole start tag is added with one sort.
#include <string_view>
#include <vector>

#include "core/QZString.h"

class QZXMLAttributes {
public:
    struct Entry {
        QZString name;
        QZString value;
        bool plain;  // the name is one QZXMLNameOrder orders without the collator
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    // Whether name can be ordered without the collator (the flag an Entry carries).
    static bool IsPlainName(const QZString& name);

    // The value of the attribute whose name compares equal to name (case-sensitive), or null.
    const QZString* Find(const QZString& name) const;
    // The same for a name given as UTF-8 bytes (a plain name is looked up without making a QZString).
    const QZString* Find(std::string_view name) const;
    // Adds the pair unless the name is present already.
    void Insert(QZString name, QZString value);
    // Takes the entries (in document order, their flags set by IsPlainName) as Insert one after
    // the other would, in O(n log n); entries is left empty.
    void InsertAll(std::vector<Entry>& entries);

    bool empty() const noexcept { return m_entries.empty(); }
    size_t size() const noexcept { return m_entries.size(); }
    const_iterator begin() const noexcept { return m_entries.begin(); }
    const_iterator end() const noexcept { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
};
