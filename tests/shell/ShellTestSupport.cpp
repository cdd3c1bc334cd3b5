/*
 * Registers a temporary folder tree as the process's folder host for as long as a TestFolders
 * object lives, and writes minimal widget files on request.
 */
#include "tests/shell/ShellTestSupport.h"

#include <sys/stat.h>
#include <fstream>

#include "tests/support/TestEnvironment.h"

namespace shell_test {

TestFolders::TestFolders() : root(qztest::MakeTempDir("folders")), resources(root + "/Resources") {
    ::mkdir(resources.c_str(), 0755);
    ::mkdir((root + "/data").c_str(), 0755);
    ZebSetFolderHost(this);
}

TestFolders::~TestFolders() { ZebSetFolderHost(nullptr); }

QZString TestFolders::GetFolderPath(int kind) {
    switch (kind) {
        case kZebFolderDocuments:
            return QZString(root.c_str());
        case kZebFolderLocalAppData:
            return QZString((root + "/data").c_str());
        case kZebFolderStartup:
            // Unlike data and Resources, this folder is not created by the constructor.
            return QZString((root + "/autostart").c_str());
        default:
            return QZString();
    }
}

std::string MakeWidgetFile(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(path) << "<widget><window name=\"main\"/></widget>\n";
    return path;
}

}  // namespace shell_test
