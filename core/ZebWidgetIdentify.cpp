// ZebWidget: recognising the kind of a widget path and finding a bundle's description file.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/ZebFileTests.h"
#include "core/ZebLog.h"
#include "core/ZebWidget.h"
#include "core/ZebWidgetPathText.h"

namespace {

// A path enters through Identify, which classifies it by its ending and, for a bundle folder, asks
// FindDescriptionFile for the description inside. That search lists names with ZebNamesIn and
// tests each with IsDescriptionCandidate: the listing decides which folder is searched, the test
// which file wins. Nothing is stored in the record here; results leave through the return value
// and Identify's two reference parameters.
constexpr std::string_view kZebExtension = ".zeb";
constexpr std::string_view kWidgetExtension = ".widget";
constexpr const char* kContentsFolder = "Contents";
// Description files of 0 or 1 bytes are placeholders, never taken.
constexpr off_t kMinimumDescriptionBytes = 2;

// The names in the folder that end in ".zeb" (without case), sorted; any kind of item.
std::vector<std::string> ZebNamesIn(const std::string& folder) {
    std::vector<std::string> names = ZebSortedFolderNames(folder);
    // Erasing keeps the remaining names in sorted order, which FindDescriptionFile relies on to
    // pick the same file each time.
    std::erase_if(names, [](const std::string& name) { return !ZebEndsWithNoCase(name, kZebExtension); });
    return names;
}

bool IsDescriptionCandidate(const std::string& path) {
    struct stat status {};
    // A link to a regular file passes because stat follows it; a folder named "old.zeb" or a path
    // that cannot be queried does not.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_size >= kMinimumDescriptionBytes;
}

}  // namespace

QZString ZebWidget::Identify(const QZString& path, QZString& folder, int& bundleType) {
    const std::string_view text = path.ToStringView();
    if (ZebEndsWithNoCase(text, kZebExtension)) {
        const std::string parent = ZebParentPath(text);
        // A bare "Clock.zeb" has no parent, so folder keeps the caller's value and the test below
        // runs on that.
        if (!parent.empty()) folder = QZString(parent);
        bundleType = kBundlePlainFile;
        const std::string_view folderText = folder.ToStringView();
        // With "/w/Clock.widget/Contents/main.zeb" the folder is "/w/Clock.widget/Contents" and
        // its parent ends in ".widget", so the type becomes 2; a folder spelled "contents" leaves
        // it at 1.
        if (ZebLastPathComponent(folderText) == kContentsFolder &&
            ZebEndsWithNoCase(ZebParentPath(folderText), kWidgetExtension)) {
            bundleType = kBundle;
        }
        return path;
    }
    // A zipped bundle is not a directory and falls through to the empty result, so Load has to
    // unpack it first.
    if (ZebEndsWithNoCase(text, kWidgetExtension) && ZebIsDirectory(path)) {
        QZString description = FindDescriptionFile(path);
        if (!description.IsEmpty()) {
            bundleType = kBundle;
            folder = QZString(ZebParentPath(description.ToStringView()));
        }
        return description;
    }
    return QZString();
}

QZString ZebWidget::FindDescriptionFile(const QZString& folder) {
    std::string searched = folder.ToStdString() + "/" + kContentsFolder;
    std::vector<std::string> names = ZebNamesIn(searched);
    // Names decide this, not sizes: a single 1-byte ".zeb" in "Contents" already rules out the
    // bundle folder itself, and the search then ends with nothing.
    if (names.empty()) {
        searched = folder.ToStdString();
        names = ZebNamesIn(searched);
    }
    std::string found;
    int count = 0;
    for (const std::string& name : names) {
        const std::string candidate = searched + "/" + name;
        if (!IsDescriptionCandidate(candidate)) continue;
        if (count++ == 0) found = candidate;
    }
    if (count > 1) ZebLogError("Found more than one .zeb file at path: %s", folder.c_str());
    if (count == 0) {
        ZebLogError("Couldn't find a .zeb file at path: %s", folder.c_str());
        return QZString();
    }
    return QZString(found);
}
