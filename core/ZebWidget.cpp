#include "core/ZebWidget.h"

#include <signal.h>

#include <cerrno>
#include <string>

#include "core/ZebFolders.h"
#include "core/ZebWidgetPathText.h"

namespace {

constexpr std::string_view kZebExtension = ".zeb";
constexpr std::string_view kWidgetExtension = ".widget";
constexpr std::string_view kContentsFolder = "Contents";

QZString WithoutQuotes(const QZString& path) {
    std::string_view text = path.ToStringView();
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return QZString(text);
}

}  // namespace

ZebWidget::ZebWidget(const QZString& path) : m_path(WithoutQuotes(path)) {
    if (ZebPathExists(m_path)) return;
    const QZString widgets = ZebGetMyWidgetsFolder();
    if (widgets.IsEmpty() || m_path.IsEmpty()) return;
    QZString candidate = widgets + QZString("/") + m_path;
    if (!ZebEndsWithNoCase(candidate.ToStringView(), kWidgetExtension)) candidate += QZString(".widget");
    if (ZebPathExists(candidate)) m_path = candidate;
}

void ZebWidget::Release() noexcept {
    if (--m_refCount == 0) delete this;
}

QZString ZebWidget::GetName() const {
    if (!m_name.IsEmpty()) return m_name;
    const std::string_view path = m_path.ToStringView();
    std::string name = ZebLastPathComponent(path);
    if (ZebEndsWithNoCase(path, kZebExtension)) {
        const std::string folder = ZebParentPath(path);
        const std::string bundle = ZebParentPath(folder);
        if (ZebLastPathComponent(folder) == kContentsFolder && ZebEndsWithNoCase(bundle, kWidgetExtension)) {
            name = ZebLastPathComponent(bundle);
        }
    }
    // Both extensions are looked for without case in the name alone, so "Clock.WIDGET" is "Clock"
    // and a folder higher up never lends its name.
    const std::string beforeZeb = ZebCutBeforeNoCase(name, kZebExtension);
    return QZString(beforeZeb.size() != name.size() ? beforeZeb : ZebCutBeforeNoCase(name, kWidgetExtension));
}

QZString ZebWidget::NameFromDescription() const {
    if (m_bundleType == kBundlePlainFile) {
        return QZString(ZebCutBeforeNoCase(m_descriptionFileName.ToStringView(), kZebExtension));
    }
    // The bundle folder: the folder a zipped bundle was unpacked into (named like the archive),
    // else the folder around "Contents", else the description's own folder.
    std::string bundle = ZebLastPathComponent(m_folder.ToStringView());
    if (!m_unpackedFolder.IsEmpty()) {
        bundle = ZebLastPathComponent(m_unpackedFolder.ToStringView());
    } else if (bundle == kContentsFolder) {
        bundle = ZebLastPathComponent(ZebParentPath(m_folder.ToStringView()));
    }
    const std::string name = ZebCutBeforeNoCase(bundle, kWidgetExtension);
    return name.size() == bundle.size() ? QZString() : QZString(name);
}

QZString ZebWidget::ResolvePath(const QZString& relativePath) const {
    QZString path = relativePath;
    path.Replace(U'\\', U'/');
    if (m_folder.IsEmpty()) return path;
    const bool endsWithSlash = m_folder.ToStringView().back() == '/';
    return m_folder + QZString(endsWithSlash ? "" : "/") + path;
}

bool ZebWidget::FileExists() const { return ZebPathExists(m_path); }

bool ZebWidget::IsProcessRunning() const {
    // 0 and negative numbers would name process groups.
    if (m_processId <= 0) return false;
    // Signal 0 only asks whether the process exists; a process of another user refuses the
    // signal but exists.
    return ::kill(m_processId, 0) == 0 || errno == EPERM;
}
