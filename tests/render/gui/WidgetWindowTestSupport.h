#pragma once
// The ground of the widget-window and window-pass tests: the process's widget runtime with real
// window and image elements made by the rendering factory, a script runner that records every run
// by its label, an application host and a script host that record what windows ask of them, a
// manual clock (fades finish at once) and pictures drawn into a private folder. Everything the
// fixture installs or creates is gone after each test.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ZebApplicationHost.h"
#include "core/ZebObjImage.h"
#include "core/ZebObjWindow.h"
#include "core/ZebWidgetRuntime.h"
#include "platform/ZebClockManual.h"
#include "render/QZLayeredSurface.h"
#include "render/QZWidgetWindow.h"
#include "render/ZebEvent.h"
#include "render/ZebInputState.h"
#include "render/ZebRenderElementFactory.h"
#include "render/ZebWindowScriptHost.h"
#include "tests/core/ElementTestSupport.h"

namespace wwtest {

using Strings = std::vector<std::string>;

class AppHost final : public ZebApplicationHost {
public:
    AppHost() { ZebSetApplicationHost(this); }
    ~AppHost() override { ZebSetApplicationHost(nullptr); }
    bool IsLumivaneActive() override {
        ++lumivaneQuestions;
        return lumivane;
    }
    bool IsPreferencesDialogOpen() override { return preferencesOpen; }
    bool GetCurrentWidgetName(QZString& name) override {
        if (widgetName.empty()) return false;
        name = QZString(widgetName.c_str());
        return true;
    }
    void ShowWidgetPreferences() override { calls.push_back("preferences"); }
    void PostCloseRequest() override { calls.push_back("close"); }

    bool lumivane = false;
    int lumivaneQuestions = 0;  // in a child, each one is a round trip to the manager
    bool preferencesOpen = false;
    std::string widgetName;  // empty: no widget record
    Strings calls;
};

class ScriptHost final : public ZebWindowScriptHost {
public:
    ScriptHost() { ZebSetWindowScriptHost(this); }
    ~ScriptHost() override { ZebSetWindowScriptHost(nullptr); }
    void SetGlobalString(const QZString& name, const QZString& value) override {
        calls.push_back("global " + name.ToStdString() + "=" + value.ToStdString());
    }
    bool TakeBackgroundCommand(unsigned id, BackgroundCommand& record) override {
        auto found = commands.find(id);
        if (found == commands.end()) return false;
        record = found->second;
        commands.erase(found);
        return true;
    }
    void PostReloadWidget() override { calls.push_back("reload"); }

    std::map<unsigned, BackgroundCommand> commands;
    Strings calls;
};

class WidgetWindowTest : public ::testing::Test {
protected:
    WidgetWindowTest() {
        ZebSetElementFactory(&factory);
        ZebEvent::ResetClickCounting();
        ZebInputState::Get().SetDoubleClickTime(500);
    }
    ~WidgetWindowTest() override {
        for (const std::string& event : globals)
            runtime.SetGlobalAction(QZString(event.c_str()), ZebAction());
        runtime.DeleteAllElements();
        runtime.ResetLoadState();
        runtime.SetWidgetName(QZString());
        QZWidgetWindow::SetMenuPresenter(nullptr);
        // Windows ended inside their own handlers go from the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZebSetElementFactory(nullptr);
        ZebInputState::Get().SetDoubleClickTime(0);
    }

    // A registered window element with script for the events; the first one is the main window.
    ZebObjWindow* AddWindow(const char* name, std::initializer_list<const char*> actions = {}) {
        auto window = std::make_unique<ZebObjWindow>();
        ZebObjWindow* element = window.get();
        for (const char* trigger : actions) Act(*element, trigger);
        EXPECT_TRUE(runtime.RegisterWindow(QZString(name), std::move(window)));
        return element;
    }
    // A registered image element showing an opaque picture of the size and colour at (x, y).
    ZebObjImage* AddImage(const char* name, ZebObjWindow* window, QSize size, QColor color,
                          QPoint at = QPoint(0, 0), std::initializer_list<const char*> actions = {}) {
        const QString path = pictures.filePath(QString::fromUtf8(name) + ".png");
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(color);
        EXPECT_TRUE(picture.save(path, "PNG"));
        auto image = std::make_unique<ZebObjImage>();
        ZebObjImage* element = image.get();
        element->SetSrc(QZString(path.toUtf8().constData()));
        element->SetHOffset(at.x());
        element->SetVOffset(at.y());
        for (const char* trigger : actions) Act(*element, trigger);
        EXPECT_TRUE(runtime.RegisterImage(QZString(name), std::move(image)));
        if (window != nullptr) element->SetParentWindow(window);
        return element;
    }
    static void Act(ZebObject& element, const char* trigger) {
        element.SetActionScript(QZString(trigger), QZString("1;"), QZString(), 1);
    }
    void SetGlobal(const char* event) {
        globals.push_back(event);
        runtime.SetGlobalAction(QZString(event),
                                ZebAction(QZString(event), QZString("1;"), QZString(), 1, -1));
    }
    static QZWidgetWindow& WindowOf(ZebObjWindow* element) { return *QZWidgetWindow::Of(element); }

    // Renders the window at (x, y) and shows it.
    void Place(ZebObjWindow* element, int x, int y) {
        QZWidgetWindow& window = WindowOf(element);
        window.SetX(x);
        window.SetY(y);
        window.Render();
        window.ShowWindow(true);
    }

    void Mouse(QZWidgetWindow& window, QEvent::Type type, QPoint local, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
        time += 10;
        const QPoint global = window.GetWindowRect().topLeft() + local;
        QMouseEvent event(type, QPointF(local), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(window.GetSurface(), &event);
    }
    void Press(QZWidgetWindow& w, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        Mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, m);
    }
    void Release(QZWidgetWindow& w, QPoint p) { Mouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton); }
    void Drag(QZWidgetWindow& w, QPoint from, QPoint to) {
        // One move: the window follows the pointer by the distance from the press.
        Press(w, from);
        Mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
        Release(w, to);
    }
    void RightPress(QZWidgetWindow& w, QPoint p) {
        Mouse(w, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::NoModifier, Qt::RightButton);
        Mouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::NoModifier, Qt::RightButton);
    }
    // The labels of the script runs so far, and forgets them.
    Strings TakeRuns() {
        Strings labels;
        for (const elements_test::RecordedRun& run : runner.runs) labels.push_back(run.label);
        runner.runs.clear();
        return labels;
    }

    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    ZebClockManual clock;
    ZebScopedClock scopedClock{clock};
    elements_test::RecordingRunner runner;
    AppHost host;
    ScriptHost scripts;
    QTemporaryDir pictures;
    ZebRenderElementFactory factory;
    unsigned long time = 100000;
    Strings globals;  // emptied again at the end
};

}  // namespace wwtest
