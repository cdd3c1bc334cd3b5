#pragma once
// The modal dialog of form() and prompt(): the preference set's own dialog.
// Thread: the user-interface thread.
#include "core/ZebPreferenceSet.h"

// The result of the set's preferences dialog: true when the user confirmed it.
bool ZebRunForm(ZebPreferenceSet& set);
