#pragma once
// Dialog layouts are given in dialog units, as the engine's dialog templates are: a horizontal unit
// is a quarter of the dialog font's average character width, a vertical one an eighth of its
// height, so a layout keeps its proportions whatever font and screen resolution the desktop uses.
// Thread: the user-interface thread (font metrics).
#include <QFont>
#include <QRect>
#include <QSize>

class ZebDialogUnits {
public:
    explicit ZebDialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QSize Size(int width, int height) const { return {X(width), Y(height)}; }
    QRect Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }

    // The dialog font of the engine's templates: "MS Sans Serif" 8, or the desktop's sans-serif
    // face of that size where that face is missing.
    static QFont TemplateFont();

private:
    int m_baseX;
    int m_baseY;
};
