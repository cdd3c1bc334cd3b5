#pragma once
// What the in-process shell tests share: a folder host whose "Resources" folder and other folders
// lie in the test's private home, and widget description files made on demand.
#include <string>

#include "core/QZString.h"
#include "core/ZebFolders.h"

namespace shell_test {

class TestFolders final : public ZebFolderHost {
public:
    TestFolders();
    ~TestFolders() override;
    QZString GetFolderPath(int kind) override;
    QZString GetResourcesFolder() override { return QZString(resources.c_str()); }

    std::string root;       // the private home's folder for this test
    std::string resources;  // root + "/Resources"
};

// Writes a description file (content: a minimal widget) and returns its path.
std::string MakeWidgetFile(const std::string& folder, const std::string& name);

}  // namespace shell_test
