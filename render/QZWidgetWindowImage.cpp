// QZWidgetWindow: saving the window's image as PNG.
#include <QImage>
#include <QPainter>

#include "core/ZebApplicationHost.h"
#include "core/ZebLog.h"
#include "render/QZContainerView.h"
#include "render/QZModalUI.h"
#include "render/QZWidgetWindow.h"
#include "render/ZebQtString.h"

namespace {
constexpr const char* kSaveTitle = "Save Widget Image As PNG";
constexpr const char* kDefaultImageName = "WidgetImage.png";
}  // namespace

// A widget named Clock is offered "Clock.png"; the default name serves when the host reports none.
void QZWidgetWindow::SaveImageAs() {
    if (GetContentRect().isEmpty()) return;
    QZString name;
    const QZString proposed = ZebGetApplicationHost().GetCurrentWidgetName(name)
                                  ? name + QZString(".png")
                                  : QZString(kDefaultImageName);
    QZModalUI::FileRequest request;
    request.kind = QZModalUI::FileKind::Save;
    request.title = QZString(kSaveTitle);
    request.suggestedPath = proposed;
    request.defaultSuffix = QZString("png");
    const std::optional<QZString> path = QZModalUI::ChooseFile(request);
    // No message box for a failed save; the debug output says what happened.
    if (path && !SaveImageTo(*path)) ZebLog("Could not save the widget image as \"%s\"", path->c_str());
}

// Redraws the view tree off screen at the last rendered size; false covers nothing rendered yet, a
// failed allocation and a failed write alike.
bool QZWidgetWindow::SaveImageTo(const QZString& path) {
    const QSize size = GetLastRenderedSize();
    if (size.isEmpty() || GetRootView() == nullptr) return false;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return false;
    // A new QImage holds undefined pixels; without the fill, areas no view paints would carry
    // noise instead of transparency.
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter before the save, so painting has ended when the
        // image is encoded.
        QPainter painter(&image);
        GetRootView()->DrawTree(painter);
    }
    return image.save(ZebToQString(path), "PNG");
}
