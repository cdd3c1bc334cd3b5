/*
 * Passes a preference group's title, icon and order between scripts and its native record. Writing
 * the order also sorts the runtime's groups again, so their sequence follows the new value.
 */
#include "script/ZebJSPreferenceGroupItem.h"

#include "core/ZebLeadingNumber.h"
#include "core/ZebWidgetRuntime.h"

bool ZebJSPreferenceGroupItemSpec::Get(ZebJSPropertyAccess& access, Native& group, int id) {
    switch (id) {
        case kZebJSGroupTitle:
            return access.ReturnText(group.GetTitle());
        case kZebJSGroupIcon:
            return access.ReturnText(group.GetIcon());
        case kZebJSGroupOrder:
            return access.ReturnInt(group.GetOrder());
        default:
            return access.NotHandled();
    }
}

bool ZebJSPreferenceGroupItemSpec::Set(ZebJSPropertyAccess& access, Native& group, int id) {
    // Every value is taken by its string form; the order is that text's leading integer.
    QZString text;
    // Conversion comes before the id is looked at, so a value whose string conversion throws fails
    // the assignment even for an id the switch ignores.
    if (!access.ToText(text)) return false;
    switch (id) {
        case kZebJSGroupTitle:
            group.SetTitle(text);
            break;
        case kZebJSGroupIcon:
            group.SetIcon(text);
            break;
        case kZebJSGroupOrder:
            // A script number arrives as text too: 3.7 becomes "3.7" and gives order 3.
            group.SetOrder(ZebLeadingInt(text.ToStringView()));
            ZebWidgetRuntime::Instance().GetPreferences().SortGroups();
            break;
        default:
            break;
    }
    return true;
}
