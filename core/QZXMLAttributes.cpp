/*
 * Keeps attributes in an array sorted by name, so a lookup is a binary search and a whole batch is
 * added with one sort. The order is QZString's; two plain names get the same answer from their
 * bytes, without the collator. The plain flag stored in an entry saves scanning its name again at
 * each comparison. When names compare equal, the one added first stays.
 */
#include "core/QZXMLAttributes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "core/QZXMLNameOrder.h"

namespace {

using Entry = QZXMLAttributes::Entry;

// Both flags must come from IsPlainName, which also requires the collator to be in use. The two
// branches then agree, and the array keeps one consistent order even when plain and other names
// are mixed.
bool NameLess(const QZString& a, bool aPlain, const QZString& b, bool bPlain) {
    if (aPlain && bPlain) {
        return QZXMLNameOrder::PlainLess(a.ToStringView(), b.ToStringView());
    }
    return a < b;
}

bool EntryLess(const Entry& a, const Entry& b) { return NameLess(a.name, a.plain, b.name, b.plain); }

}  // namespace

bool QZXMLAttributes::IsPlainName(const QZString& name) {
    return QZXMLNameOrder::IsPlain(name.ToStringView()) && QZXMLNameOrder::IsCollated();
}

const QZString* QZXMLAttributes::Find(const QZString& name) const {
    const bool plain = IsPlainName(name);
    const auto it = std::lower_bound(
        m_entries.begin(), m_entries.end(), name,
        [plain](const Entry& e, const QZString& key) { return NameLess(e.name, e.plain, key, plain); });
    // Not less and not greater: equal in QZString's order.
    if (it == m_entries.end() || NameLess(name, plain, it->name, it->plain)) {
        return nullptr;
    }
    return &it->value;
}

const QZString* QZXMLAttributes::Find(std::string_view name) const {
    // Any other key takes the QZString overload. Building that string throws InvalidEncoding when
    // the bytes are not UTF-8; a plain key is ASCII and cannot fail this way.
    if (!QZXMLNameOrder::IsPlain(name) || !QZXMLNameOrder::IsCollated()) return Find(QZString(name));
    // A plain key against a plain entry compares without the collator; other entries are rare.
    auto less = [](const Entry& e, std::string_view key) {
        return e.plain ? QZXMLNameOrder::PlainLess(e.name.ToStringView(), key) : e.name < QZString(key);
    };
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name, less);
    if (it == m_entries.end()) return nullptr;
    const bool greater =
        it->plain ? QZXMLNameOrder::PlainLess(name, it->name.ToStringView()) : QZString(name) < it->name;
    return greater ? nullptr : &it->value;
}

void QZXMLAttributes::Insert(QZString name, QZString value) {
    Entry entry{std::move(name), std::move(value), false};
    // Read from entry.name, because the parameter has already been moved from.
    entry.plain = IsPlainName(entry.name);
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), entry, EntryLess);
    if (it != m_entries.end() && !EntryLess(entry, *it)) {
        return;
    }
    m_entries.insert(it, std::move(entry));
}

void QZXMLAttributes::InsertAll(std::vector<Entry>& entries) {
    // Entries already held take precedence over the new ones, so each new one goes through the
    // duplicate check in Insert.
    if (!m_entries.empty()) {
        for (Entry& entry : entries) {
            Insert(std::move(entry.name), std::move(entry.value));
        }
        entries.clear();
        return;
    }
    // Sort positions rather than entries, so that every entry moves once. A stable order keeps
    // the earliest of equal names in front, and only that one stays.
    struct Key {
        // Points into the entry's own string, so entries must not be moved or changed until the
        // sorting is done.
        std::string_view name;
        bool plain;
        std::uint32_t index;
    };
    auto less = [&entries](const Key& a, const Key& b) {
        if (a.plain && b.plain) {
            return QZXMLNameOrder::PlainLess(a.name, b.name);
        }
        return entries[a.index].name < entries[b.index].name;
    };
    const size_t n = entries.size();
    // Up to 16 keys stay on the stack; the vector is filled only for larger batches.
    std::array<Key, 16> few;
    std::vector<Key> many(n > few.size() ? n : 0);
    Key* keys = n > few.size() ? many.data() : few.data();
    for (size_t i = 0; i < n; ++i) {
        keys[i] = Key{entries[i].name.ToStringView(), entries[i].plain, static_cast<std::uint32_t>(i)};
    }
    if (n <= few.size()) {
        // Insertion sort. A key moves only past strictly greater ones, so equal names keep their
        // document order, as in the stable sort below.
        for (size_t i = 1; i < n; ++i) {
            for (size_t j = i; j > 0 && less(keys[j], keys[j - 1]); --j) {
                std::swap(keys[j], keys[j - 1]);
            }
        }
    } else {
        std::stable_sort(many.begin(), many.end(), less);
    }
    m_entries.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        // Against the entry kept last: the ones passed over have been moved from.
        Entry& next = entries[keys[k].index];
        // In sorted order, a name not greater than the last one kept is equal to it and is
        // dropped. For id="1" x="2" id="3" the positions sort to 0, 2, 1, and id="1" and x="2"
        // remain.
        if (m_entries.empty() || EntryLess(m_entries.back(), next)) {
            m_entries.push_back(std::move(next));
        }
    }
    entries.clear();
}
