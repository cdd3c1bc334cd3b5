// ZebWidget: the open sequence of a widget in this process, and the box that reports a load that
// failed in the loader.
#include <unistd.h>

#include <string>

#include "core/ZebFileTests.h"
#include "core/ZebLocalizedString.h"
#include "core/ZebLog.h"
#include "core/ZebMessageBox.h"
#include "core/ZebPathForms.h"
#include "core/ZebReadFile.h"
#include "core/ZebVersion.h"
#include "core/ZebWidget.h"
#include "core/ZebWidgetLoaderHost.h"
#include "core/ZebWidgetPathText.h"
#include "core/ZebWidgetRuntime.h"

// The given path is narrowed step by step to one description file, whose text then goes to the
// loader host together with the shared runtime. Each step feeds the next: unpacking supplies the
// path that Identify classifies, Identify fills the folder and bundle type, and the name is
// derived from those. A path that leads to no description leaves by exception, while failures
// after that point return false. ShowLoadFailure turns the host's result code into the message the
// user sees.
bool ZebWidget::Load() {
    if (!ZebPathExists(m_path)) throw WidgetNotFound{ZebLocalizedString("Path is invalid")};

    QZString path = m_path;
    // The ending alone cannot tell an archive from a bundle folder, so anything named ".widget"
    // that is not a directory is treated as zipped.
    if (ZebEndsWithNoCase(path.ToStringView(), ".widget") && !ZebIsDirectory(path)) {
        QZString unpacked;
        // If Unpack returns false, path still names the archive; Identify then gives an empty
        // result and the load ends in the throw below.
        if (Unpack(path, unpacked)) {
            path = unpacked;
            // For an unpacked "/u/Clock.widget/main.zeb" this keeps "/u/Clock.widget", from which
            // NameFromDescription makes "Clock".
            m_unpackedFolder = QZString(ZebParentPath(unpacked.ToStringView()));
        }
    }
    m_descriptionPath = Identify(path, m_folder, m_bundleType);
    if (m_descriptionPath.IsEmpty()) {
        ZebLogError("FATAL: Couldn't find widget: %s", m_path.c_str());
        throw WidgetNotFound{ZebLocalizedString("Unable to locate .zeb file")};
    }
    m_descriptionFileName = QZString(ZebLastPathComponent(m_descriptionPath.ToStringView()));

    // Needs the bundle type, folder, unpacked folder and file name set above. The result can be
    // empty, for a bundle folder without ".widget" in its name; GetName then derives a name from
    // m_path.
    m_name = NameFromDescription();
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    runtime.SetWidgetName(m_name);

    // Full forms first: the description is read by its full path after the folder became the
    // current directory, so a relative path still names the same file.
    const QZString fullDescriptionPath = ZebGetFullPath(m_descriptionPath);
    const QZString fullWidgetPath = ZebGetFullPath(m_path);
    // Relative paths in the description and in scripts resolve inside the bundle.
    if (!m_folder.IsEmpty() && ::chdir(m_folder.c_str()) != 0) {
        ZebLogVerbose("Cannot make %s the current folder", m_folder.c_str());
    }
    const QZString engineVersion = ZebGetEngineVersion();

    const int preferredCodePage = -1;
    const QZString text = ZebReadTextFile(fullDescriptionPath, preferredCodePage);
    ZebSetMainFileEncoding(preferredCodePage);
    if (fullDescriptionPath.IsEmpty() || text.IsEmpty()) {
        ZebLogError("Failed to load .zeb file from path: \"%s\"", m_descriptionPath.c_str());
        return false;
    }

    QZString requiredVersion;
    QZString errorText;
    const int code =
        ZebGetWidgetLoaderHost().ReadWidget(fullDescriptionPath, fullWidgetPath, text, runtime, engineVersion,
                                            requiredVersion, preferredCodePage, errorText);
    if (code == ZebWidgetLoaderHost::kLoaded) {
        // The runtime receives the version while the description is read, so it is copied only
        // after the host reports success.
        m_version = runtime.GetVersion();
        return true;
    }
    ShowLoadFailure(code, requiredVersion, engineVersion, errorText);
    return false;
}

void ZebWidget::ShowLoadFailure(int code, const QZString& requiredVersion, const QZString& engineVersion,
                                const QZString& errorText) const {
    // GetName returns a temporary that lives until the end of this full expression, so its c_str
    // stays valid during the formatting.
    QZString text = ZebLocalizedFormat("Unable to load Widget '%s'.", GetName().c_str()) + QZString("\n\n");
    switch (code) {
        // Both codes share one text; the part in parentheses tells them apart, being the error
        // text the host handed back.
        case ZebWidgetLoaderHost::kParseFailed:
        case ZebWidgetLoaderHost::kNotAWidget:
            text += ZebLocalizedString("This Widget has syntax errors.") + QZString("\n\n(") + errorText +
                    QZString(")");
            break;
        case ZebWidgetLoaderHost::kNeedsNewerEngine:
            text += ZebLocalizedFormat(
                "This Widget requires a newer version of Quillomatics (%s) than the one you are running "
                "(%s).",
                requiredVersion.c_str(), engineVersion.c_str());
            break;
        case ZebWidgetLoaderHost::kOtherPlatform:
            text += ZebLocalizedString(
                "This Widget will not run on this platform (probably because it requires special features on "
                "another kind of computer).");
            break;
        // Keeps the box meaningful for a code not listed here; kLoaded does not arrive, since Load
        // returns before calling this.
        default:
            text += ZebLocalizedString("This Widget cannot be opened.");
            break;
    }
    (void)ZebMessageBox(ZebLocalizedString("Quillomatics Error"), text);
}
