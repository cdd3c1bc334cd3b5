#pragma once
// The engine's version text, the two comparisons of version texts ("2.1", "1.8.3") and the names the
// engine gives widgets for its platform and its appearance. Widgets and the preferences dialog branch
// on the platform name, so it stays the one the widgets were written for.
// Pure functions; any thread.
#include "core/QZString.h"

inline constexpr const char* kZebEngineVersion = "2.1";
inline constexpr const char* kZebPlatformName = "windows";
inline constexpr const char* kZebAppearance = "Blue";

// "2.1".
QZString ZebGetEngineVersion();

// 1 when a is newer, -1 when b is newer, 0 when they are equal; also 0 when either text is empty or
// does not begin with a number. Each text is read as up to three integers separated by "." (blanks
// before a number and a sign are allowed; missing parts count 0). Used for a widget's minimumVersion.
int ZebCompareVersions(const QZString& a, const QZString& b);

// True when a is newer than b: both texts are split at every "." and their first three pieces read as
// integers (a piece that does not begin with a number counts 0, a missing one too), compared first to
// third. Used by the update check and for the stored engine version.
bool ZebIsNewerVersion(const QZString& a, const QZString& b);

// "windows".
QZString ZebGetPlatformName();
// "Blue".
QZString ZebGetAppearance();
