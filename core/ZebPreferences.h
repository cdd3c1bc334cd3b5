#pragma once
// Saving and restoring a widget's preference values and the debug window's rectangle below the
// widget's settings key ("Widgets\<widget>\"), and applying the built-in window preferences.
// Plain values are REG_SZ texts named after their preferences. Secure values go to the desktop's
// Secret Service when one answers (the registry then keeps no copy); without one they are stored
// scrambled as REG_BINARY, which only hides them from a casual look. A scrambled or plain registry
// value of a secure preference is always read too, is newer than the Secret Service's (it was
// written while there was none), and moves into the Secret Service as soon as one answers.
// A value saved empty is stored as ESC ";" and comes back as the preference's default, as does a
// stored value that is not valid text. A secure value the Secret Service could not give at the load
// also comes back as the default, which is then not saved while it is unchanged, so it never
// replaces the value the service holds. Secure values never reach the log.
// Thread: the user-interface thread.
#include "core/QZString.h"

class ZebWidgetRuntime;

// The marker stored for an empty value: ESC and ";".
inline constexpr const char* kZebEmptyPreferenceValue = "\x1b;";
// The built-in window preferences.
inline constexpr const char* kZebPrefWindowLevel = "quillomaticsWindowLevel";
inline constexpr const char* kZebPrefWindowOpacity = "quillomaticsWindowOpacity";
inline constexpr const char* kZebPrefLockWindowPosition = "quillomaticsLockWindowPosition";

// "Widgets\<widget name>\": the settings key of the runtime's widget, relative to the engine's key.
QZString ZebWidgetSettingsPrefix(const ZebWidgetRuntime& runtime);

// Writes the debug window's rectangle (unless the widget option "dontRememberWindowPosition" is
// set) and every preference not marked not-saved, all in one transaction of the settings store: the
// registry holds the whole set saved before or the whole new one, also when the process is killed
// meanwhile. Secure values go to the Secret Service first, each on its own.
void ZebSavePreferences(ZebWidgetRuntime& runtime);
// Reads the debug window's rectangle and every preference's value, then applies the window
// preferences.
void ZebLoadPreferences(ZebWidgetRuntime& runtime);
// Gives every window the values of the built-in window preferences the widget has: the level by
// name, the opacity and the locked flag (integer values).
void ZebApplyWindowPreferences(ZebWidgetRuntime& runtime);

// The same for the process's runtime.
void ZebSavePreferences();
void ZebLoadPreferences();
void ZebApplyWindowPreferences();
