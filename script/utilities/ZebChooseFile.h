#pragma once
// The open dialog of the script function chooseFile, through the modal-UI service: only files of
// the given extensions are offered, under the localised "Allowed Types (...)" label.
// Thread: the user-interface thread.
#include <vector>

#include "core/QZString.h"

// The filter for the extensions (each a dot and an extension): the localised "Allowed Types (%s)"
// filled with "*.png *.jpg", the patterns separated by blanks as the dialog reads them; "" (every
// file) without extensions.
QZString ZebChooseFileFilter(const std::vector<QZString>& extensions);

// The chosen path, or "" when the dialog was cancelled.
QZString ZebChooseFile(const std::vector<QZString>& extensions);
