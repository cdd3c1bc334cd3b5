// QZWidgetWindow: the commands of its menus and the completion of background commands.
#include <QCoreApplication>
#include <QMetaObject>

#include "core/ZebApplicationHost.h"
#include "render/QZWidgetWindow.h"
#include "render/ZebEvent.h"
#include "render/ZebWindowScriptHost.h"

void QZWidgetWindow::RunCommand(unsigned command) {
    const HandlerScope scope(*this);
    switch (command) {
        case kCommandAbout:
            OnAboutCommand();
            return;
        case kCommandCloseWidget:
            OnCloseWidget();
            return;
        case kCommandPreferences: {
            QZString name;
            if (ZebGetApplicationHost().GetCurrentWidgetName(name))
                ZebGetApplicationHost().ShowWidgetPreferences();
            return;
        }
        case kCommandReloadWidget:
            ZebGetWindowScriptHost().PostReloadWidget();
            return;
        case kCommandSaveImage:
            SaveImageAs();
            return;
        default:
            if (command >= kFirstItemCommand && command <= kLastItemCommand) SelectItem(command);
            return;
    }
}

void QZWidgetWindow::OnCloseWidget() { ZebGetApplicationHost().PostCloseRequest(); }

void QZWidgetWindow::OnBgCommandDone(unsigned id) {
    const HandlerScope scope(*this);
    // An id the table does not know still completes, with empty texts.
    ZebWindowScriptHost::BackgroundCommand record;
    ZebWindowScriptHost& host = ZebGetWindowScriptHost();
    host.TakeBackgroundCommand(id, record);
    ZebEvent::Current() = ZebEvent(ZebEvent::kRunCommandInBgComplete, record.target);
    host.SetGlobalString(record.target, record.output);
    RunGlobalAction("onRunCommandInBgComplete", "Global/onRunCommandInBgComplete");
}

void QZWidgetWindow::PostBgCommandDone(unsigned id) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    // Queued to the application's thread, the user-interface thread, where the main widget window is
    // looked up: a worker never touches a window.
    QMetaObject::invokeMethod(
        application,
        [id] {
            if (QZWidgetWindow* window = GetMainWidgetWindow()) window->OnBgCommandDone(id);
        },
        Qt::QueuedConnection);
}
