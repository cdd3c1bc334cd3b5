#pragma once
// The engine's utility layer between its subsystems and the desktop: the message box, beeps,
// balloons, sounds and speech, the Trash, process lookups, file operations, opening and revealing,
// the open dialog of chooseFile, the autostart entry, the widgets folder's settings, the user
// interface locale, path forms, version texts, log time stamps, and the sleep and popup menu that
// reach the widget's windows. One header for callers that use many of them; each group also has a
// header of its own.
#include "core/ZebDeleteFolderTree.h"
#include "core/ZebFileTests.h"
#include "core/ZebMessageBox.h"
#include "core/ZebPathForms.h"
#include "core/ZebSystemErrorText.h"
#include "core/ZebUILocale.h"
#include "core/ZebVersion.h"
#include "script/utilities/ZebAutostart.h"
#include "script/utilities/ZebBlessWidgetsFolder.h"
#include "script/utilities/ZebChooseFile.h"
#include "script/utilities/ZebDisplayName.h"
#include "script/utilities/ZebEngineObject.h"
#include "script/utilities/ZebFileOperations.h"
#include "script/utilities/ZebLogTimestamp.h"
#include "script/utilities/ZebPopupMenu.h"
#include "script/utilities/ZebProcessLookup.h"
#include "script/utilities/ZebRunForm.h"
#include "script/utilities/ZebShellOpen.h"
#include "script/utilities/ZebSleep.h"
#include "script/utilities/ZebSpeech.h"
#include "script/utilities/ZebTrash.h"
#include "script/utilities/ZebUserFeedback.h"
#include "script/utilities/ZebUtilityServices.h"
