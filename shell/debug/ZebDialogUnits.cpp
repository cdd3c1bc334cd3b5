#include "shell/debug/ZebDialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace {

// Units round to the nearest pixel, as the platform's own conversion did.
int Scale(int units, int base, int divisor) {
    const long long product = static_cast<long long>(units) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

}  // namespace

ZebDialogUnits::ZebDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 Latin letters, rounded, is the horizontal base.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    m_baseY = metrics.height();
    if (m_baseX <= 0) m_baseX = 6;
    if (m_baseY <= 0) m_baseY = 13;
}

int ZebDialogUnits::X(int units) const { return Scale(units, m_baseX, 4); }

int ZebDialogUnits::Y(int units) const { return Scale(units, m_baseY, 8); }

QFont ZebDialogUnits::TemplateFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}
