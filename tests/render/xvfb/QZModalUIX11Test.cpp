// The file dialogs of the modal-UI service shown for real on a private X server, looked at while
// they are open: asked to, one stays above other windows; each opens centred on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "render/QZModalUI.h"
#include "tests/render/xvfb/XvfbTestSupport.h"

namespace {

struct Seen {
    bool shown = false;
    bool flaggedOnTop = false;
    bool aboveOnServer = false;
    QPoint centre;
};

// Shows the dialog of the request, notes what it looks like once it is up, and cancels it.
Seen ShowAndCancel(const QZModalUI::FileRequest& request) {
    Seen seen;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog == nullptr || !dialog->isVisible() || dialog->windowHandle() == nullptr) continue;
            seen.shown = true;
            seen.flaggedOnTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            const std::vector<std::string> state =
                xvfbtest::AtomProperty(*dialog->windowHandle(), "_NET_WM_STATE");
            seen.aboveOnServer = std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE") != state.end();
            seen.centre = dialog->frameGeometry().center();
            dialog->reject();
            look.stop();
        }
    });
    look.start();
    EXPECT_EQ(QZModalUI::ChooseFile(request), std::nullopt);
    return seen;
}

TEST(QZModalUIX11Test, AnOpenDialogAskedToStayOnTopDoesAndEveryOneOpensCentred) {
    QZ_SKIP_WITHOUT_XVFB();
    ::unsetenv("QUILLOMATICS_MODAL");
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (const bool onTop : {false, true}) {
        QZModalUI::FileRequest request;
        request.title = QZString("Open Widget");
        request.filter = QZString("Quillomatics Widget (*.widget *.zeb)");
        request.onTop = onTop;
        const Seen seen = ShowAndCancel(request);
        ASSERT_TRUE(seen.shown) << "on top: " << onTop;
        EXPECT_EQ(seen.flaggedOnTop, onTop);
        EXPECT_EQ(seen.aboveOnServer, onTop);
        // Centred as far as the window frame allows, which is not known before the window shows
        // (Qt allows up to 10 x 40 pixels for it).
        const QPoint off = seen.centre - screenCentre;
        EXPECT_TRUE(std::abs(off.x()) <= 10 && std::abs(off.y()) <= 40) << off.x() << ", " << off.y();
    }
}

}  // namespace
