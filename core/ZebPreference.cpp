/*
 * Holds the parts of a preference that are more than field access: bounds-checked list reads,
 * conversions between words and numeric codes, and the pairing of popup labels with stored values.
 * Type words go both ways through one table, while kind and style use plain comparisons. Both
 * option lookups go through ValueOfOptionAt, so the fallback from a missing value to the label is
 * the same in either direction. A rename is reported to the holding set, whose name counts must
 * match the names.
 */
#include "core/ZebPreference.h"

#include "core/ZebLeadingNumber.h"
#include "core/ZebLog.h"
#include "core/ZebPreferenceSet.h"

namespace {

struct TypeWord {
    const char* name;
    int type;
};

// The type words after lower-casing; the first word of a type is the name reported for it.
constexpr TypeWord kTypeWords[] = {
    {"text", ZebPreference::kTypeText},         {"slider", ZebPreference::kTypeSlider},
    {"popup", ZebPreference::kTypePopup},       {"checkbox", ZebPreference::kTypeCheckbox},
    {"selector", ZebPreference::kTypeSelector}, {"font", ZebPreference::kTypeFont},
    {"color", ZebPreference::kTypeColor},       {"colour", ZebPreference::kTypeColor},
    {"hotkey", ZebPreference::kTypeHotKey},
};

QZString ItemAt(const std::vector<QZString>& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return QZString();
    return list[static_cast<size_t>(index)];
}

}  // namespace

ZebPreference::ZebPreference() : m_group(kGeneralGroup) {}

void ZebPreference::SetName(const QZString& name) {
    // Reported while m_name still holds the old name, because Renaming needs both names. A
    // preference that is in no set yet skips this and is counted when it is added.
    if (m_heldBy.set != nullptr) m_heldBy.set->Renaming(m_name, name);
    m_name = name;
}

QZString ZebPreference::GetOption(int index) const { return ItemAt(m_options, index); }
QZString ZebPreference::GetOptionValue(int index) const { return ItemAt(m_optionValues, index); }
QZString ZebPreference::GetExtension(int index) const { return ItemAt(m_extensions, index); }
QZString ZebPreference::GetTickLabel(int index) const { return ItemAt(m_tickLabels, index); }

void ZebPreference::SetTypeByName(const QZString& name) {
    QZString lower = name;
    lower.MakeLower();
    for (const TypeWord& word : kTypeWords) {
        if (lower == word.name) {
            m_type = word.type;
            return;
        }
    }
    ZebLogError("'%s' is not a valid type for preference '%s'; defaulting to 'text'", lower.c_str(),
                m_name.c_str());
    m_type = kTypeText;
}

QZString ZebPreference::GetTypeName() const {
    for (const TypeWord& word : kTypeWords) {
        // Two words share the colour code and the scan stops at the first, so a preference typed
        // "colour" reports "color". A code set through SetType that is not in the table reads as
        // "text".
        if (word.type == m_type) return QZString(word.name);
    }
    return QZString("text");
}

void ZebPreference::SetKindByName(const QZString& name) {
    if (name == "files" || name == "file") {
        m_kind = kKindFiles;
    } else if (name == "folders" || name == "folder") {
        m_kind = kKindFolders;
    } else {
        m_kind = kKindBoth;
    }
}

QZString ZebPreference::GetKindName() const {
    switch (m_kind) {
        case kKindFiles:
            return QZString("files");
        case kKindFolders:
            return QZString("folders");
        default:
            return QZString("both");
    }
}

void ZebPreference::SetStyleByName(const QZString& name) {
    m_style = name == "save" ? kStyleSave : kStyleOpen;
}

QZString ZebPreference::GetStyleName() const { return QZString(m_style == kStyleSave ? "save" : "open"); }

int ZebPreference::GetValueAsInt() const noexcept { return ZebLeadingInt(m_value.ToStringView()); }

void ZebPreference::SetValueAsInt(int value) { m_value = QZString::Format("%d", value); }

void ZebPreference::SetValueOrDefault(const QZString& value, const QZString& defaultValue) {
    m_value = value.IsEmpty() ? defaultValue : value;
}

// The index must lie below m_options.size(), which both callers ensure by looping over that list.
// With options A, B, C and values "1", "", index 0 gives "1", index 1 gives "B" for its empty
// value, and index 2 gives "C" because the value list is shorter.
QZString ZebPreference::ValueOfOptionAt(size_t index) const {
    if (index < m_optionValues.size() && !m_optionValues[index].IsEmpty()) return m_optionValues[index];
    return m_options[index];
}

QZString ZebPreference::OptionValueForOption(const QZString& option) const {
    for (size_t i = 0; i < m_options.size(); ++i) {
        if (m_options[i] == option) return ValueOfOptionAt(i);
    }
    return QZString();
}

// A label matches only where no value stands in for it: with options Red, Blue and the single
// value "r", "r" gives Red and "Blue" gives Blue, but "Red" gives "".
QZString ZebPreference::OptionForValue(const QZString& value) const {
    for (size_t i = 0; i < m_options.size(); ++i) {
        if (ValueOfOptionAt(i) == value) return m_options[i];
    }
    return QZString();
}
