/*
 * Keeps the process's one debug window, builds it on first need and feeds it the log. Installing
 * registers a single object as both log sink and window host; its print calls run through the free
 * print functions into Output, which brings text from other threads to the user-interface thread
 * and then fetches the window. The role has to be installed before that first fetch, because
 * title, history and welcome text are settled while the window is built. Window, role and
 * remembered rectangle share one State, which outlives each window.
 */
#include "shell/debug/ZebProcessDebugWindow.h"

#include <QApplication>
#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>
#include <optional>

#include "core/ZebApplicationHost.h"
#include "core/ZebDebugWindowHost.h"
#include "core/ZebLocalizedString.h"
#include "core/ZebLogContext.h"
#include "core/ZebLogSink.h"
#include "core/ZebRegistry.h"
#include "core/ZebVersion.h"
#include "platform/processqt/ZebQtCategoryLog.h"
#include "render/ZebQtString.h"
#include "script/utilities/ZebLogTimestamp.h"
#include "shell/debug/QZCommandField.h"
#include "shell/debug/ZebDebugWindow.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
// Where a window without a remembered rectangle puts its top-left corner.
constexpr int kDefaultLeft = 50;
constexpr int kDefaultTop = 100;

// The remembered rectangle is kept apart from the window, so it can be set before there is one and
// passed on to the next after one is destroyed.
struct State {
    ZebDebugWindowRole role = ZebDebugWindowRole::kChild;
    std::unique_ptr<ZebDebugWindow> window;
    std::optional<QRect> remembered;
};

State& Current() {
    static State state;
    return state;
}

bool OnUserInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// An edge rectangle's right and bottom lie just outside it, so the differences are the size: edges
// 50, 100, 350, 300 give 300 by 200 pixels.
QRect ToQRect(const QZEdgeRect& rect) {
    return QRect(QPoint(rect.left, rect.top), QSize(rect.right - rect.left, rect.bottom - rect.top));
}

// Left plus width, not QRect::right(), which is one pixel less: for left 50 and width 300 it gives
// 349, and each save and restore would shrink the window.
QZEdgeRect ToEdgeRect(const QRect& rect) {
    return QZEdgeRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QZString CurrentWidgetName() {
    QZString name;
    if (ZebGetApplicationHost().GetCurrentWidgetName(name)) return name;
    return ZebGetLogContext().GetWidgetName();
}

QZString HistoryPath(const QZString& widgetName) {
    return QZString(kZebRegWidgetsKey) + widgetName + QZString("\\") + QZString(kZebRegDebugCommandHistory);
}

// The stored form ends every command with a line break, so an empty command stays one; a command
// never holds a line break of its own (the field is a single line).
QStringList ReadHistory(const QZString& widgetName) {
    if (widgetName.IsEmpty()) return {};
    QZString stored;
    ZebRegReadString(HistoryPath(widgetName), stored, QZString());
    // Splitting leaves an empty piece after the final line break, which is not a command: "a\n\n"
    // gives "a", "" and "", and dropping the last leaves "a" and one empty command. An empty
    // stored string ends up as no commands.
    QStringList commands = ZebToQString(stored).split(QLatin1Char('\n'));
    if (!commands.isEmpty() && commands.back().isEmpty()) commands.removeLast();
    return commands.mid(0, QZCommandField::kMaxHistory);
}

void WriteHistory(const QStringList& commands) {
    // The name is looked up at each write, so the history goes under the widget that is current
    // then. Without a name nothing is stored.
    const QZString widgetName = CurrentWidgetName();
    if (widgetName.IsEmpty()) return;
    QString stored;
    for (QString command : commands) {
        // A line break inside a command would come back as two commands, so each such character
        // becomes a space.
        command.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        stored += command + QLatin1Char('\n');
    }
    ZebRegWriteString(HistoryPath(widgetName), ZebFromQString(stored));
}

// At the application's end, before Qt tears its widgets down.
void DestroyAtExit() { Current().window.reset(); }

// The one way into the window for all text. A call from another thread queues itself to the
// application's thread, with copies of the text and colour, and returns without waiting; without
// an application the text is dropped.
void Output(const QString& text, const QColor& colour, bool timeStamp) {
    if (!OnUserInterfaceThread()) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return;
        // The moment is taken here; the line is written on the user-interface thread.
        const QString line = timeStamp ? ZebToQString(ZebLogTimestamp()) + text : text;
        // The queued call passes false because the line already carries its time stamp; true would
        // put a second one in front.
        QMetaObject::invokeMethod(
            app, [line, colour] { Output(line, colour, false); }, Qt::QueuedConnection);
        return;
    }
    if (ZebDebugWindow* window = ZebGetDebugWindow()) window->AppendText(text, colour, timeStamp);
}

QString FromWide(const CStringW& text) { return QString::fromStdU16String(text); }

class DebugWindowSink final : public ZebLogSink, public ZebDebugWindowHost {
public:
    void Print(const CStringW& text) override { ZebDebugWindowPrint(text); }
    void PrintTimed(const CStringW& text) override { ZebDebugWindowPrintTimed(text); }
    void PrintError(const CStringW& text) override { ZebDebugWindowPrintError(text); }
    void PrintScriptError(const CStringW& message, const CStringW& widgetName, const CStringW& fileName,
                          int line) override {
        ZebDebugWindowPrintScriptError(message, widgetName, fileName, line);
    }
    void PrintScriptWarning(const CStringW& message, const CStringW& widgetName,
                            const CStringW& fileName) override {
        ZebDebugWindowPrintScriptWarning(message, widgetName, fileName);
    }
    void PrintInfo(const CStringW& text) override { ZebDebugWindowPrintInfo(text); }
    void ShowWindow() override { ZebShowDebugWindow(); }

    // Asking for the rectangle builds the window if it can be built. geometry() leaves out the
    // frame, as setGeometry() does on restoring, so the two match.
    bool GetWindowRect(QZEdgeRect& rect) override {
        ZebDebugWindow* window = ZebGetDebugWindow();
        if (window == nullptr) return false;
        rect = ToEdgeRect(window->geometry());
        return true;
    }
    void SetSavedWindowRect(const QZEdgeRect& rect) override { ZebSetDebugWindowRect(rect); }
};

DebugWindowSink g_sink;

}  // namespace

// Builds no window yet; the first output or request does. A window that already exists keeps the
// role it was built with.
void ZebInstallDebugWindow(ZebDebugWindowRole role) {
    Current().role = role;
    ZebForwardQtCategoryLog();
    ZebSetLogSink(&g_sink);
    ZebSetDebugWindowHost(&g_sink);
}

void ZebUninstallDebugWindow() {
    // Only this object's own registrations are undone, so a sink or host that someone else
    // installed since stays. Both go before the window does, or later log output through them
    // would build a new one.
    if (&ZebGetLogSink() == &g_sink) ZebSetLogSink(nullptr);
    if (&ZebGetDebugWindowHost() == &g_sink) ZebSetDebugWindowHost(nullptr);
    Current().window.reset();
    Current().remembered.reset();
}

ZebDebugWindow* ZebGetDebugWindow() {
    State& state = Current();
    if (state.window) return state.window.get();
    // A widget can be created only under a QApplication and on its thread; a plain
    // QCoreApplication is not enough, and callers then get null.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || !OnUserInterfaceThread()) {
        return nullptr;
    }
    // The window may be built and destroyed many times, but the static initializer registers the
    // exit routine just once.
    static const bool cleanUpRegistered = [] {
        qAddPostRoutine(&DestroyAtExit);
        return true;
    }();
    (void)cleanUpRegistered;

    const bool manager = state.role == ZebDebugWindowRole::kManager;
    // The window is stored in the state before the rest of the set-up, because the welcome lines
    // below come back into this function through Output and must find it instead of building
    // another.
    state.window = std::make_unique<ZebDebugWindow>(manager ? ZebDebugWindow::Role::kManager
                                                            : ZebDebugWindow::Role::kChild);
    ZebDebugWindow& window = *state.window;
    // An empty rectangle, such as all edges 0, counts as none: the window then keeps its own size
    // and only its corner is placed.
    if (state.remembered && !state.remembered->isEmpty()) {
        window.setGeometry(*state.remembered);
    } else {
        window.move(kDefaultLeft, kDefaultTop);
    }
    // The manager's window hides its command field, so it gets no history, observer or welcome
    // lines.
    if (manager) {
        window.setWindowTitle(QString::fromLatin1(ZebDebugWindow::kManagerTitle));
        return &window;
    }
    const QZString widgetName = CurrentWidgetName();
    window.setWindowTitle(
        ZebToQString(QZString::Format(ZebDebugWindow::kChildTitleFormat, widgetName.c_str())));
    window.CommandField().SetHistory(ReadHistory(widgetName));
    window.SetHistoryObserver(&WriteHistory);
    const QZString welcome = ZebLocalizedFormat("Welcome to Quillomatics %s on %s",
                                                ZebGetEngineVersion().c_str(), ZebLogTimestamp().c_str());
    ZebDebugWindowPrint((welcome + QZString("\n")).ToCStringW());
    ZebDebugWindowPrint(QZString("Type '/help' for help.\n").ToCStringW());
    return &window;
}

void ZebShowDebugWindow() {
    if (ZebDebugWindow* window = ZebGetDebugWindow()) window->show();
}

bool ZebIsDebugWindowVisible() {
    const State& state = Current();
    // Reads the state directly, since ZebGetDebugWindow would build a window merely to answer the
    // question.
    return state.window != nullptr && state.window->isVisible();
}

void ZebSetDebugWindowRect(const QZEdgeRect& rect) {
    State& state = Current();
    // An empty rectangle is remembered too: it leaves a present window where it is and sends the
    // next one to the default corner.
    state.remembered = ToQRect(rect);
    // Moved in place: a hidden window stays hidden, so a saved rectangle restored while a widget
    // opens does not show a window only its errors should show.
    if (state.window && !state.remembered->isEmpty()) state.window->setGeometry(*state.remembered);
}

void ZebDestroyDebugWindow() {
    State& state = Current();
    if (!state.window) return;
    // Saved before the window goes, so the next output or request builds a new one in the same
    // place, though without the old log text.
    state.remembered = state.window->geometry();
    state.window.reset();
}

void ZebDebugWindowPrint(const CStringW& text) { Output(FromWide(text), kBlack, false); }

void ZebDebugWindowPrintTimed(const CStringW& text) { Output(FromWide(text), kBlack, true); }

void ZebDebugWindowPrintError(const CStringW& text) { Output(FromWide(text), kRed, false); }

void ZebDebugWindowPrintInfo(const CStringW& text) { Output(FromWide(text), kBlue, false); }

void ZebDebugWindowPrintScriptError(const CStringW& message, const CStringW& widgetName,
                                    const CStringW& fileName, int line) {
    Output(QStringLiteral("[%1] %2 (%3: Line %4)")
               .arg(FromWide(widgetName), FromWide(message), FromWide(fileName), QString::number(line)),
           kRed, false);
}

void ZebDebugWindowPrintScriptWarning(const CStringW& message, const CStringW& widgetName,
                                      const CStringW& fileName) {
    Output(QStringLiteral("[%1] %2 (%3)").arg(FromWide(widgetName), FromWide(message), FromWide(fileName)),
           kBlack, false);
}
