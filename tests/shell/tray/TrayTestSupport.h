/*
 * Lets the tray code run without real widget processes or dialogs. A test fills the host's public
 * lists and flags, hands the host to the tray, and afterwards compares the recorded calls, in
 * order, with what it expects. A few calls also change the lists or flags, so that the tray's next
 * query sees their effect. Dialog answers come from a separate object that installs itself as the
 * message box host for as long as it lives.
 */
#pragma once
// What the tray's tests share: a manager whose lists and commands are plain data (FakeTrayHost),
// widget records of made-up paths, and a message box that answers as told and remembers what it
// showed.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/QZRef.h"
#include "core/ZebMessageBox.h"
#include "core/ZebWidget.h"
#include "shell/ZebTrayHost.h"

namespace tray_test {

inline QZRef<ZebWidget> Widget(const std::string& name) {
    return QZRef<ZebWidget>::Adopt(new ZebWidget(QZString(("/nowhere/" + name + ".widget").c_str())));
}

class FakeTrayHost final : public ZebTrayHost {
public:
    Widgets GetRunningWidgets() override { return loaded; }
    Widgets GetRecentWidgets() override { return recent; }
    bool IsWidgetLoaded(const ZebWidget& widget) override { return Find(loaded, widget) != loaded.end(); }
    // A widget counts as running unless its address is in dead. The set holds bare pointers, so
    // the test must keep those widgets referenced.
    bool IsWidgetProcessRunning(const ZebWidget& widget) override { return dead.count(&widget) == 0; }
    void WidgetIsClosing(ZebWidget& widget) override {
        Call("closing", widget);
        // The list entry erased next may be the last reference to the widget, so hold keeps it
        // alive until it is back in a list.
        const QZRef<ZebWidget> hold(&widget);
        if (auto it = Find(loaded, widget); it != loaded.end()) loaded.erase(it);
        // Erasing before inserting keeps a widget from appearing twice: with recent {R1, B, R2},
        // closing B gives {B, R1, R2}.
        if (auto it = Find(recent, widget); it != recent.end()) recent.erase(it);
        recent.insert(recent.begin(), hold);
    }
    void CloseWidget(ZebWidget& widget) override { Call("close", widget); }
    void ShowWidget(ZebWidget& widget) override { Call("show", widget); }
    void ShowWidgetPreferences(ZebWidget& widget) override { Call("preferences", widget); }
    void RevealWidget(const QZString& path) override { calls.push_back("reveal " + path.ToStdString()); }
    void OpenDocumentFile(const QZString& path) override { calls.push_back("open " + path.ToStdString()); }
    void LaunchWidget(const QZString& path) override { calls.push_back("launch " + path.ToStdString()); }
    void ClearRecentWidgets() override {
        calls.push_back("clear recent");
        recent.clear();
    }
    void ShowEngineAboutBox() override { calls.push_back("about"); }
    bool IsLumivaneActive() override { return lumivaneActive; }
    void ToggleLumivane() override {
        calls.push_back("lumivane");
        // The flag really flips, so two toggles in a row bring back the starting state, while each
        // leaves its own entry in calls.
        lumivaneActive = !lumivaneActive;
    }
    bool IsLumivaneSettingsOpen() override { return lumivaneSettingsOpen; }
    void ShowLumivanePreferences() override { calls.push_back("lumivane preferences"); }
    void CheckForUpdate() override { calls.push_back("update check"); }
    void OpenURL(const QZString& url) override { calls.push_back("url " + url.ToStdString()); }
    void Quit() override { calls.push_back("quit"); }

    Widgets loaded;
    Widgets recent;
    std::set<const ZebWidget*> dead;
    bool lumivaneActive = false;
    bool lumivaneSettingsOpen = false;
    std::vector<std::string> calls;

private:
    // Compares addresses rather than names, so two widgets made with the same name remain
    // distinct.
    static Widgets::iterator Find(Widgets& list, const ZebWidget& widget) {
        return std::find_if(list.begin(), list.end(),
                            [&](const QZRef<ZebWidget>& w) { return w.Get() == &widget; });
    }
    void Call(const char* what, const ZebWidget& widget) {
        calls.push_back(std::string(what) + " " + widget.GetName().ToStdString());
    }
};

class AnsweringMessageBox final : public ZebMessageBoxHost {
public:
    explicit AnsweringMessageBox(int answer) : m_answer(answer) { ZebSetMessageBoxHost(this); }
    // Leaves no host installed rather than the previous one, so keep just one of these alive at a
    // time.
    ~AnsweringMessageBox() override { ZebSetMessageBoxHost(nullptr); }
    int ShowMessageBox(const QZString& title, const QZString& text,
                       const std::vector<QZString>& buttons) override {
        // Title, text and buttons go into one line, as in "Title | Text | [Yes] [No]", so a test
        // can compare the whole box at once.
        std::string line = title.ToStdString() + " | " + text.ToStdString() + " |";
        for (const QZString& button : buttons) line += " [" + button.ToStdString() + "]";
        shown.push_back(line);
        // The tests use 1 for the first button, 2 for the second and 0 for a box closed without a
        // choice.
        return m_answer;
    }
    std::vector<std::string> shown;

private:
    int m_answer;
};

}  // namespace tray_test
