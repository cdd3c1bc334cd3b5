/*
 * Passes the dialog's result straight through and keeps no state.
 */
#include "script/utilities/ZebRunForm.h"

bool ZebRunForm(ZebPreferenceSet& set) { return set.ShowPreferencesDialog(); }
