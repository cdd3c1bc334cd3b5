// CApplication: the manager's lists of loaded and recent widgets and their stored form - the paths
// of a list joined by carriage returns in "LoadedWidgets" and "RecentWidgets".
#include <string>
#include <string_view>

#include "core/ZebLocalizedString.h"
#include "core/ZebRegistry.h"
#include "shell/CApplication.h"

namespace {

// Stands between two paths and not after the last one, so two widgets are stored as "a\rb".
// LoadWidgetArray ends at the first empty item.
constexpr char kSeparator = '\r';

// The order of the loaded list: the names' UTF-16 code units, compared one by one.
bool NameGreater(const ZebWidget& entry, const ZebWidget& record) {
    // No locale and no case folding takes part: "Zebra" comes before "apple", because Z is 0x5A
    // and a is 0x61.
    const QZString a = entry.GetName();
    const QZString b = record.GetName();
    return std::u16string_view(a.c_wstr()) > std::u16string_view(b.c_wstr());
}

// Exact comparison, case included. Widgets in different folders can share a name, so a name may
// match several records, a full path being the narrower key.
bool Matches(const ZebWidget& record, const QZString& pathOrName) {
    return record.GetPath().ToStringView() == pathOrName.ToStringView() ||
           record.GetName().ToStringView() == pathOrName.ToStringView();
}

}  // namespace

// Returns true when this very record (the same pointer, not the same path) is listed already; the
// list then keeps its order and takes no second reference. Otherwise the list gains one reference.
// The limit counts only for unsorted lists, and 0 means none.
bool CApplication::InsertWidgetInList(ZebWidget* record, WidgetList& list, bool sorted, int limit) {
    bool present = false;
    std::size_t insertAt = list.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == record) present = true;
        // insertAt == list.size() means "no place found yet", so the first greater name wins: B
        // put into A, C, D gets index 1, and D no longer changes that. A name equal to a listed
        // one goes behind it.
        if (sorted && insertAt == list.size() && NameGreater(*list[i], *record)) insertAt = i;
    }
    if (present) return true;
    if (sorted) {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(insertAt), record);
    } else {
        // Makes room before the insertion: with a limit of 5 and 5 entries, the oldest at the back
        // goes and the new one at the front makes 5 again.
        if (limit > 0 && list.size() >= static_cast<std::size_t>(limit)) {
            list.back()->Release();
            list.pop_back();
        }
        list.insert(list.begin(), record);
    }
    record->AddRef();
    return false;
}

// Gives up the list's reference, which may be the last one. A caller that uses the record
// afterwards must hold its own, as WidgetIsClosing does.
bool CApplication::RemoveFromWidgetArray(ZebWidget* record, WidgetList& list) {
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] != record) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        record->Release();
        return true;
    }
    return false;
}

void CApplication::ClearRecentWidgets() {
    for (ZebWidget* record : m_recentWidgets) record->Release();
    m_recentWidgets.clear();
}

// Saving the loaded list also tidies it: outside a session end, a widget whose process no longer
// runs leaves it, and unless built in it joins the recent list. That change to the recent list is
// stored only by a later save of Which::Recent.
void CApplication::SaveWidgetArray(Which which) {
    WidgetList& list = which == Which::Loaded ? m_loadedWidgets : m_recentWidgets;
    std::string text;
    // The header has no increment because an erase moves the next record to the same index; the
    // branches that keep a record step on themselves.
    for (std::size_t i = 0; i < list.size();) {
        ZebWidget* record = list[i];
        const bool builtIn = IsBuiltInWidget(record->GetPath());
        if (which == Which::Loaded) {
            // While the session ends the children end by themselves without a word; they stay listed,
            // so that they open again at the next start.
            if (!m_shuttingDown && !IsWidgetProcessRunning(record)) {
                // Inserted before the release below, so the recent list's reference keeps the
                // record alive.
                if (!builtIn) InsertWidgetInList(record, m_recentWidgets, false, kMaxRecentWidgets);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                record->Release();
                continue;
            }
            // A running built-in widget stays listed but is not written, so it does not come back
            // from the stored list at the next start.
            if (builtIn) {
                ++i;
                continue;
            }
        }
        if (!text.empty()) text += kSeparator;
        text += record->GetPath().ToStringView();
        ++i;
    }
    const char* name = which == Which::Loaded ? kZebRegLoadedWidgets : kZebRegRecentWidgets;
    QZString stored;
    ZebRegReadString(QZString(name), stored, QZString());
    if (stored.ToStringView() != text) ZebRegWriteString(QZString(name), QZString(std::string_view(text)));
}

// Appends in stored order without sorting. Each appended record carries one reference, which
// passes to the owner of the list.
void CApplication::LoadWidgetArray(WidgetList& list, const char* valueName, bool quiet) {
    QZString value;
    ZebRegReadString(QZString(valueName), value, QZString());
    std::string text = value.ToStdString();
    while (!text.empty()) {
        // For "a\rb" the first pass takes "a" and erases 2 characters; the second finds no
        // separator, takes the rest, "b", and stops.
        const std::size_t separator = text.find(kSeparator);
        const std::string item = text.substr(0, separator);
        if (item.empty()) break;
        // Caught per item, so one bad path costs only its own entry and the rest are still read.
        try {
            const QZString path{std::string_view(item)};
            ZebWidget* record = new ZebWidget(path);
            if (record->FileExists())
                list.push_back(record);  // the reference it was born with
            else
                record->Release();
        } catch (const ZebWidget::WidgetNotFound& e) {
            if (!quiet)
                ReportOpenError(
                    QZString(item.c_str()),
                    ZebLocalizedString("It must have been deleted or moved since you last ran Quillomatics."),
                    QZString("LoadWidgetArray"), e.message);
        } catch (const QZString::InvalidEncoding&) {
            if (!quiet)
                ReportOpenError(QZString(), QZString(), QZString("LoadWidgetArray"),
                                ZebLocalizedString("Invalid string encoding encountered."));
        } catch (...) {
            if (!quiet) ReportOpenError(QZString(), QZString(), QZString("LoadWidgetArray"), QZString());
        }
        if (separator == std::string::npos) break;
        text.erase(0, separator + 1);
    }
}

ZebWidget* CApplication::FindLoadedWidget(const QZString& pathOrName) const {
    // Searched from the back, so of several matches the last listed wins. The pointer returned
    // carries no reference of its own.
    for (std::size_t i = m_loadedWidgets.size(); i-- > 0;)
        if (Matches(*m_loadedWidgets[i], pathOrName)) return m_loadedWidgets[i];
    return nullptr;
}

ZebWidget* CApplication::FindRecentWidget(const QZString& pathOrName) const {
    for (std::size_t i = m_recentWidgets.size(); i-- > 0;)
        if (Matches(*m_recentWidgets[i], pathOrName)) return m_recentWidgets[i];
    return nullptr;
}

ZebWidget* CApplication::FindLoadedWidgetByPath(const QZString& path) const {
    for (std::size_t i = m_loadedWidgets.size(); i-- > 0;)
        if (m_loadedWidgets[i]->GetPath().ToStringView() == path.ToStringView()) return m_loadedWidgets[i];
    return nullptr;
}

ZebWidget* CApplication::FindLoadedWidgetByProcessID(pid_t pid) const {
    // ForgetEndedChild sets the number of an ended child to -1; without this test a search for -1
    // would find such a record.
    if (pid <= 0) return nullptr;
    for (std::size_t i = m_loadedWidgets.size(); i-- > 0;)
        if (m_loadedWidgets[i]->GetProcessId() == pid) return m_loadedWidgets[i];
    return nullptr;
}

bool CApplication::IsWidgetLoaded(const ZebWidget* record) const {
    // Decided by path, so another record of the same file counts as loaded too, unlike in the
    // pointer comparisons of InsertWidgetInList and RemoveFromWidgetArray.
    return FindLoadedWidgetByPath(record->GetPath()) != nullptr;
}
