#pragma once
// ZebPreference: one preference of a widget - its description for the preferences dialog, its
// constraints and its current value, which is always held as text. A plain record filled by the
// loader, by the script's form() and prompt(), and by the engine's own settings dialogs; the
// preference set that collects it owns it.
// Thread: the user-interface thread.
#include <vector>

#include "core/QZString.h"
#include "core/ZebScriptHandle.h"

class ZebPreferenceSet;

class ZebPreference {
public:
    // Kinds of control.
    enum Type : int {
        kTypeText = 100,
        kTypePopup = 101,
        kTypeCheckbox = 102,
        kTypeSlider = 103,
        kTypeSelector = 104,
        kTypeFont = 105,
        kTypeColor = 106,
        kTypeHotKey = 107,
    };
    // The selector's dialog.
    enum Style : int { kStyleOpen = 0, kStyleSave = 1 };
    // What the selector picks.
    enum Kind : int { kKindFolders = 0, kKindFiles = 1, kKindBoth = 2 };

    // The pane of a preference that names none.
    static constexpr const char* kGeneralGroup = "_generalPrefGroup";
    static constexpr int kDefaultMaxLength = 250;

    ZebPreference();

    const QZString& GetName() const noexcept { return m_name; }
    // The set that holds the preference, if any, keeps its index of names in step.
    void SetName(const QZString& name);
    const QZString& GetTitle() const noexcept { return m_title; }
    void SetTitle(const QZString& title) { m_title = title; }
    int GetType() const noexcept { return m_type; }
    void SetType(int type) noexcept { m_type = type; }
    const QZString& GetDefaultValue() const noexcept { return m_defaultValue; }
    void SetDefaultValue(const QZString& value) { m_defaultValue = value; }
    const QZString& GetValidator() const noexcept { return m_validator; }
    void SetValidator(const QZString& validator) { m_validator = validator; }
    const QZString& GetValidationMesg() const noexcept { return m_validationMesg; }
    void SetValidationMesg(const QZString& message) { m_validationMesg = message; }
    const QZString& GetDescription() const noexcept { return m_description; }
    void SetDescription(const QZString& description) { m_description = description; }
    const QZString& GetValue() const noexcept { return m_value; }
    void SetValue(const QZString& value) { m_value = value; }
    int GetMaxLength() const noexcept { return m_maxLength; }
    void SetMaxLength(int maxLength) noexcept { m_maxLength = maxLength; }
    int GetMinLength() const noexcept { return m_minLength; }
    void SetMinLength(int minLength) noexcept { m_minLength = minLength; }
    bool GetHidden() const noexcept { return m_hidden; }
    void SetHidden(bool hidden) noexcept { m_hidden = hidden; }
    int GetStyle() const noexcept { return m_style; }
    void SetStyle(int style) noexcept { m_style = style; }
    int GetKind() const noexcept { return m_kind; }
    void SetKind(int kind) noexcept { m_kind = kind; }
    const QZString& GetDirectory() const noexcept { return m_directory; }
    void SetDirectory(const QZString& directory) { m_directory = directory; }
    bool GetNotSaved() const noexcept { return m_notSaved; }
    void SetNotSaved(bool notSaved) noexcept { m_notSaved = notSaved; }
    bool GetSecure() const noexcept { return m_secure; }
    void SetSecure(bool secure) noexcept { m_secure = secure; }
    int GetTicks() const noexcept { return m_ticks; }
    void SetTicks(int ticks) noexcept { m_ticks = ticks; }
    const ZebScriptHandle& GetJSObject() const noexcept { return m_jsObject; }
    void SetJSObject(const ZebScriptHandle& object) { m_jsObject = object; }
    bool GetMultiple() const noexcept { return m_multiple; }
    void SetMultiple(bool multiple) noexcept { m_multiple = multiple; }
    const QZString& GetGroup() const noexcept { return m_group; }
    void SetGroup(const QZString& group) { m_group = group; }
    // Set by the loader as written; the dialog shows only "" and "windows".
    const QZString& GetPlatform() const noexcept { return m_platform; }
    void SetPlatform(const QZString& platform) { m_platform = platform; }

    // Popup entries and the values stored for them, by position; the selector's file filters; the
    // slider's labels. Add appends; Get gives a copy, or "" for an index outside the list.
    void AddOption(const QZString& option) { m_options.push_back(option); }
    int GetOptionCount() const noexcept { return static_cast<int>(m_options.size()); }
    QZString GetOption(int index) const;
    void AddOptionValue(const QZString& value) { m_optionValues.push_back(value); }
    int GetOptionValueCount() const noexcept { return static_cast<int>(m_optionValues.size()); }
    QZString GetOptionValue(int index) const;
    void AddExtension(const QZString& extension) { m_extensions.push_back(extension); }
    int GetExtensionCount() const noexcept { return static_cast<int>(m_extensions.size()); }
    QZString GetExtension(int index) const;
    void AddTickLabel(const QZString& label) { m_tickLabels.push_back(label); }
    int GetTickLabelCount() const noexcept { return static_cast<int>(m_tickLabels.size()); }
    QZString GetTickLabel(int index) const;

    // The type words, lower-cased first ("Colour" is a colour); another word logs an error and
    // makes the preference a text.
    void SetTypeByName(const QZString& name);
    QZString GetTypeName() const;
    // "files"/"file", "folders"/"folder", with case; anything else is both.
    void SetKindByName(const QZString& name);
    QZString GetKindName() const;
    // "save", with case; anything else is open.
    void SetStyleByName(const QZString& name);
    QZString GetStyleName() const;

    // The value's leading decimal integer (leading white space and a sign allowed; 0 when there
    // is none; held at the int range on overflow).
    int GetValueAsInt() const noexcept;
    void SetValueAsInt(int value);
    // The value, or the default when the given value is empty.
    void SetValueOrDefault(const QZString& value, const QZString& defaultValue);

    // The value stored for an option label: the option value at the label's position, or the
    // label itself when that value is missing or empty; "" when no option matches.
    QZString OptionValueForOption(const QZString& option) const;
    // The first option label whose stored value (as above) equals the value; "" when none.
    QZString OptionForValue(const QZString& value) const;

private:
    // The value stored for the option at the index.
    QZString ValueOfOptionAt(size_t index) const;

    QZString m_name;
    QZString m_title;
    int m_type = kTypeText;
    QZString m_defaultValue;
    QZString m_validator;
    QZString m_validationMesg;
    QZString m_description;
    std::vector<QZString> m_options;
    std::vector<QZString> m_optionValues;
    QZString m_value;
    int m_maxLength = kDefaultMaxLength;
    int m_minLength = 0;
    bool m_hidden = false;
    int m_style = kStyleOpen;
    int m_kind = kKindBoth;
    QZString m_directory;
    std::vector<QZString> m_extensions;
    bool m_notSaved = false;
    bool m_secure = false;
    int m_ticks = 0;
    std::vector<QZString> m_tickLabels;
    ZebScriptHandle m_jsObject;
    bool m_multiple = false;
    QZString m_group;
    QZString m_platform;

    // The set that holds the preference; a copy belongs to no set.
    friend class ZebPreferenceSet;
    struct SetLink {
        ZebPreferenceSet* set = nullptr;
        SetLink() = default;
        SetLink(const SetLink&) noexcept {}
        SetLink& operator=(const SetLink&) noexcept { return *this; }
    };
    SetLink m_heldBy;
};
