/*
 * Passes on the name of Qt's system locale, asked for on each call.
 */
#include "script/utilities/ZebSystemUILocale.h"

#include <QLocale>

#include "render/ZebQtString.h"

QZString ZebSystemUILocale::GetSystemUILocale() { return ZebFromQString(QLocale::system().name()); }
