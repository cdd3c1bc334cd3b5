#include "platform/processqt/ZebQtCategoryLog.h"

#include <QLoggingCategory>
#include <QMessageLogger>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ZebCategoryLog.h"

namespace {

// One Qt category per name, made on first use and kept for the life of the process (Qt keeps a
// pointer to every category it has seen, to apply filter rules to it).
const QLoggingCategory& CategoryNamed(const char* name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<QLoggingCategory>> categories;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = categories.find(name);
    if (it == categories.end()) {
        // The map's key outlives the category that points at its characters.
        it = categories.emplace(name, nullptr).first;
        it->second = std::make_unique<QLoggingCategory>(it->first.c_str());
    }
    return *it->second;
}

void ToQt(const char* category, ZebCategoryLogLevel level, const char* text) {
    const QLoggingCategory& qt = CategoryNamed(category);
    const QMessageLogger logger(nullptr, 0, nullptr, qt.categoryName());
    switch (level) {
        case ZebCategoryLogLevel::Debug:
            if (qt.isDebugEnabled()) logger.debug("%s", text);
            return;
        case ZebCategoryLogLevel::Info:
            if (qt.isInfoEnabled()) logger.info("%s", text);
            return;
        case ZebCategoryLogLevel::Warning:
            if (qt.isWarningEnabled()) logger.warning("%s", text);
            return;
        case ZebCategoryLogLevel::Critical:
            if (qt.isCriticalEnabled()) logger.critical("%s", text);
            return;
    }
}

}  // namespace

void ZebRouteCategoryLogToQt() {
    static const bool routed = [] {
        ZebSetCategoryLogSink(&ToQt);
        return true;
    }();
    (void)routed;
}
