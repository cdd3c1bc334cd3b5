#include "render/ZebQtString.h"

#include <QByteArray>
#include <QList>

QZString ZebFromQString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    try {
        return QZString(utf8.constData(), static_cast<int>(utf8.size()));
    } catch (const QZString::InvalidEncoding&) {
        // Characters the engine's text refuses are taken one by one, each bad one as U+FFFD.
        QZString result;
        for (char32_t c : text.toUcs4()) result += c;
        return result;
    }
}

QString ZebToQString(const QZString& text) { return QString::fromUtf8(text.c_str(), text.GetByteLength()); }
