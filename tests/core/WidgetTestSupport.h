/*
 * Stands in for three hosts that the widget code calls, so that a test can choose their answers
 * and inspect what they were asked. A constructor registers its object and the destructor
 * registers null rather than any earlier host, so lifetimes of two fakes of one kind should not
 * overlap. The answers are public fields read at each call, which lets a test change them in
 * between.
 */
#pragma once
// Fakes for the widget-record tests: folders in a sandbox, a message box that records what it was
// asked to show, and a widget loader that records what it was handed and answers a chosen code.
// Each installs itself for its lifetime.
#include <unistd.h>

#include <string>
#include <vector>

#include "core/ZebFolders.h"
#include "core/ZebMessageBox.h"
#include "core/ZebWidgetLoaderHost.h"
#include "core/ZebWidgetRuntime.h"

namespace widget_test {

class SandboxFolders final : public ZebFolderHost {
public:
    // Inside the parentheses the names mean the parameters, so each move takes from the parameter
    // into the member of the same name. The folders are neither created nor checked here.
    SandboxFolders(std::string documents, std::string localData, std::string resources = std::string())
        : documents(std::move(documents)), localData(std::move(localData)), resources(std::move(resources)) {
        ZebSetFolderHost(this);
    }
    ~SandboxFolders() override { ZebSetFolderHost(nullptr); }
    // Any kind other than these two gets an empty path.
    QZString GetFolderPath(int kind) override {
        if (kind == kZebFolderDocuments) return QZString(documents.c_str());
        if (kind == kZebFolderLocalAppData) return QZString(localData.c_str());
        return QZString();
    }
    QZString GetResourcesFolder() override { return QZString(resources.c_str()); }

    std::string documents;
    std::string localData;
    std::string resources;
};

class RecordingBoxes final : public ZebMessageBoxHost {
public:
    struct Box {
        std::string title;
        std::string text;
        std::size_t buttons;
    };
    RecordingBoxes() { ZebSetMessageBoxHost(this); }
    ~RecordingBoxes() override { ZebSetMessageBoxHost(nullptr); }
    int ShowMessageBox(const QZString& title, const QZString& text,
                       const std::vector<QZString>& buttons) override {
        shown.push_back({title.ToStdString(), text.ToStdString(), buttons.size()});
        // The answer is 1 whatever buttons were offered.
        return 1;
    }
    std::vector<Box> shown;
};

class FakeLoader final : public ZebWidgetLoaderHost {
public:
    struct Call {
        std::string descriptionPath;
        std::string widgetPath;
        std::string text;
        std::string engineVersion;
        int encoding;
        std::string currentFolder;
    };
    FakeLoader() { ZebSetWidgetLoaderHost(this); }
    ~FakeLoader() override { ZebSetWidgetLoaderHost(nullptr); }
    int ReadWidget(const QZString& descriptionPath, const QZString& widgetPath, const QZString& text,
                   ZebWidgetRuntime& runtime, const QZString& engineVersion, QZString& requiredVersion,
                   int encoding, QZString& errorText) override {
        char folder[4096] = "";
        // The current folder is read during the call, so a test can tell where the process stood
        // while loading. If getcwd fails, the text is empty.
        calls.push_back({descriptionPath.ToStdString(), widgetPath.ToStdString(), text.ToStdString(),
                         engineVersion.ToStdString(), encoding,
                         ::getcwd(folder, sizeof folder) ? folder : ""});
        // The runtime gets a version only on success, whereas the required version and the error
        // text are handed back with every code.
        if (code == kLoaded) runtime.SetVersion(QZString(widgetVersion.c_str()));
        requiredVersion = QZString(minimumVersion.c_str());
        errorText = QZString(error.c_str());
        return code;
    }

    int code = kLoaded;
    std::string widgetVersion = "1.4";
    std::string minimumVersion;
    std::string error;
    std::vector<Call> calls;
};

}  // namespace widget_test
