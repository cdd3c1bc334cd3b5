#pragma once
// Conversions between the engine's text type and Qt's, used wherever rendering meets Qt.
#include <QString>

#include "core/QZString.h"

// Qt text as the engine's; unpaired surrogates become U+FFFD rather than an encoding error, since
// what Qt hands over (file names, clipboard and drag text) is outside text.
QZString ZebFromQString(const QString& text);
QString ZebToQString(const QZString& text);
