#pragma once
// The script class of preference groups: the group-item class "place_holder", one object per pane of
// the widget's preferences (a property of the preferenceGroups object named after it) bound to its
// ZebPreferenceGroup. Title, icon and order read and write the record; a new order moves the pane
// among the others when the dialog next shows them. The records belong to the widget runtime's
// preference set; the finalizer only forgets the record's link to its object.
// Thread: the user-interface thread.
#include "core/ZebPreferenceGroup.h"
#include "script/ZebJSClass.h"

enum ZebJSPreferenceGroupId : int {
    kZebJSGroupTitle = 100,
    kZebJSGroupIcon = 101,
    kZebJSGroupOrder = 102,
};

struct ZebJSPreferenceGroupItemSpec : ZebJSClassSpec {
    using Native = ZebPreferenceGroup;
    static constexpr const char* kName = "place_holder";
    static constexpr ZebJSProperty kProperties[] = {
        {"title", kZebJSGroupTitle},
        {"icon", kZebJSGroupIcon},
        {"order", kZebJSGroupOrder},
    };

    ZEB_JS_RESULT static Get(ZebJSPropertyAccess& access, Native& group, int id);
    ZEB_JS_RESULT static Set(ZebJSPropertyAccess& access, Native& group, int id);
};

using ZebJSPreferenceGroupItem = ZebJSClass<ZebJSPreferenceGroupItemSpec>;
