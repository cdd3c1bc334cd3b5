// CApplication: the object itself, the services script natives call, and the hosts it is for the
// lower layers.
#include "shell/CApplication.h"

#include <strings.h>
#include <QCoreApplication>
#include <QTimer>

#include "core/ZebFolders.h"
#include "core/ZebLog.h"
#include "core/ZebWidgetRuntime.h"
#include "platform/ipcqt/IpcConnection.h"
#include "platform/ipcqt/IpcServer.h"
#include "platform/processqt/ChildProcess.h"
#include "platform/processqt/ProcessWatch.h"
#include "platform/processqt/SessionEndSignals.h"
#include "render/QZModalUI.h"
#include "render/QZWidgetWindow.h"
#include "script/utilities/ZebUserFeedback.h"
#include "shell/CApplicationChildRecord.h"
#include "shell/QZMainWindow.h"
#include "shell/ZebLumivaneMode.h"
#include "shell/ZebMediaSoundPlayer.h"
#include "shell/ZebShellWindows.h"
#include "shell/ZebTrayIcon.h"

namespace {

CApplication* g_application = nullptr;

}  // namespace

CApplication::Timings CApplication::s_timings;
std::string CApplication::s_childExecutable;

// Dereferences without a check, so it may be called only while a CApplication exists.
CApplication& CApplication::Instance() { return *g_application; }

CApplication::CApplication() : m_balloons(std::make_unique<Balloons>(*this)) {
    g_application = this;
    ZebSetApplicationHost(this);
}

CApplication::~CApplication() {
    // Withdrawn first, so the lower layers no longer find this host while its members are being
    // taken down.
    ZebSetApplicationHost(nullptr);
    // What ExitInstance has not released (a process that ends without it) goes with the object.
    for (ZebWidget* record : m_loadedWidgets) record->Release();
    // A record in both lists holds one reference for each, so releasing it in both loops is
    // balanced.
    for (ZebWidget* record : m_recentWidgets) record->Release();
    m_loadedWidgets.clear();
    m_recentWidgets.clear();
    m_children.clear();
    // Cleared only if it still points here, so a newer object's registration survives.
    if (g_application == this) g_application = nullptr;
}

bool CApplication::GetCurrentWidgetName(QZString& name) {
    // Without a widget, name keeps whatever the caller had in it.
    if (!m_currentWidget) return false;
    name = m_currentWidget->GetName();
    return true;
}

bool CApplication::IsLumivaneActive() {
    if (!m_isChildProcess) return ZebGetLumivaneMode().IsActive();
    // A child asks the manager, which alone knows.
    if (!m_managerConnection) return false;
    // No connection and no answer both count as inactive.
    qz::IpcMessage query;
    query.kind = qz::IpcKind::LumivaneQuery;
    const std::optional<std::int64_t> answer = m_managerConnection->Send(query);
    return answer.value_or(0) != 0;
}

// Only a direct child of the folder matches. With resources at "/opt/app/Resources", the path
// "/opt/app/resources/Clock.widget/" loses its trailing slash, then its last part, and the
// remaining "/opt/app/resources" is equal without case. "/opt/app/Resources/Sub/Clock.widget"
// leaves "/opt/app/Resources/Sub" and fails.
bool CApplication::IsBuiltInWidget(const QZString& path) {
    const QZString resources = ZebGetResourcesFolder();
    if (resources.IsEmpty()) return false;
    std::string parent = path.ToStdString();
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const std::size_t slash = parent.rfind('/');
    if (slash == std::string::npos) return false;
    // For an item directly under the root, such as "/Clock.widget", the slash is kept so that the
    // parent is "/" and not empty.
    parent.erase(slash == 0 ? 1 : slash);
    return strcasecmp(parent.c_str(), resources.c_str()) == 0;
}

void CApplication::PlaySoundFile(const QZString& path) {
    // The player is made at the first sound, so a process that plays none never creates it.
    if (!m_soundPlayer) m_soundPlayer = std::make_unique<ZebMediaSoundPlayer>();
    m_soundPlayer->Play(path);
}

// A balloon text: the tray icon shows it in the manager; a child sends it to the manager.
class CApplication::Balloons final : public ZebBalloonTarget {
public:
    explicit Balloons(CApplication& application) : m_application(application) {}
    void ShowBalloon(const QZString& text) override {
        // The role is read at each call and not stored at construction, since this object is made
        // in the application's constructor, when m_isChildProcess still has its default.
        if (!m_application.m_isChildProcess) {
            ZebGetTrayIcon().ShowBalloon(text);
            return;
        }
        qz::IpcMessage message;
        message.kind = qz::IpcKind::ShowBalloon;
        message.copyData = text.ToStdString();
        // The null record addresses the manager instead of a widget.
        m_application.SendToWidgetWindow(message, nullptr);
    }

private:
    CApplication& m_application;
};

ZebBalloonTarget* CApplication::BalloonTarget() const { return m_balloons.get(); }

void CApplication::OnAboutWidget() {
    // True means a box of the widget's own was handled, and the plain one below is left out.
    if (ZebGetShellWindows().ShowWidgetAboutBox()) return;
    // A plain box, not the engine's message box.
    QZModalUI::ShowMessageBox({QZString("Quillomatics"),
                               QZString("This Widget does not have an About Box."),
                               {QZString("OK")},
                               QZModalUI::Icon::None});
}

void CApplication::OnAbout() { ZebGetShellWindows().ShowEngineAboutBox(); }

void CApplication::OnLumivaneCommand() { ZebGetLumivaneMode().Toggle(); }

// The id means different things in the two roles: in a child it selects one of the script's hot
// key objects, and an id the runtime does not know is ignored; in the manager only 1 has an
// effect, toggling the mode.
void CApplication::OnHotKey(int id) {
    if (m_isChildProcess) {
        ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
        if (ZebObjHotKey* hotKey = runtime.FindHotKeyById(id))
            runtime.TriggerEvent(hotKey, QZString("onKeyDown"), true);
        return;
    }
    if (id == 1) ZebGetLumivaneMode().Toggle();
}

// The timers may not have been created yet, and a missing one counts as not running.
bool CApplication::IsIdleTimerRunning() const { return m_idleTimer && m_idleTimer->isActive(); }
bool CApplication::IsTimerActionRunning() const {
    return m_timerActionTimer && m_timerActionTimer->isActive();
}
int CApplication::GetTimerActionPeriod() const {
    // The interval is returned for a stopped timer too, so a period other than -1 does not show
    // that it runs.
    return m_timerActionTimer ? m_timerActionTimer->interval() : -1;
}
bool CApplication::IsUpdateCheckArmed() const { return m_updateCheckTimer && m_updateCheckTimer->isActive(); }
