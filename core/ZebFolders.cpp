/*
 * Answers folder questions through one replaceable host pointer and falls back to a static host
 * that knows no folder, so callers get a reference and need no null test.
 */
#include "core/ZebFolders.h"

namespace {

class NeutralFolderHost final : public ZebFolderHost {
public:
    QZString GetFolderPath(int) override { return QZString(); }
    QZString GetResourcesFolder() override { return QZString(); }
};

NeutralFolderHost g_neutralHost;
ZebFolderHost* g_host = nullptr;

}  // namespace

void ZebSetFolderHost(ZebFolderHost* host) noexcept { g_host = host; }

ZebFolderHost& ZebGetFolderHost() noexcept { return g_host ? *g_host : g_neutralHost; }

void ZebGetFolderPath(int kind, QZString& path) { path = ZebGetFolderHost().GetFolderPath(kind); }

QZString ZebGetResourcesFolder() { return ZebGetFolderHost().GetResourcesFolder(); }

QZString ZebGetMyWidgetsFolder() {
    QZString documents;
    ZebGetFolderPath(kZebFolderDocuments, documents);
    // Without this test an unknown documents folder would give "/My Widgets", a path at the file
    // system's root.
    if (documents.IsEmpty()) return QZString();
    return documents + QZString("/") + QZString(kZebMyWidgetsName);
}
