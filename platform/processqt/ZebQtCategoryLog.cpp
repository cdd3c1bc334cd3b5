/*
 * Takes over Qt's message handler and sends messages of the engine's categories to ZebCategoryLog,
 * while the rest go down the handler chain. Installation stores the displaced handler in
 * g_previous, which Forward calls for messages it does not take itself. Category names are
 * interned on the way, so the pointer passed on does not depend on how long Qt keeps its context.
 */
#include "platform/processqt/ZebQtCategoryLog.h"

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/ZebCategoryLog.h"

namespace {

constexpr const char* kEnginePrefix = "quillomatics.";

QtMessageHandler g_previous = nullptr;

// A category name kept for the life of the process, as the category log wants its names.
const char* Interned(const char* name) {
    static std::mutex mutex;
    static std::set<std::string> names;
    std::lock_guard<std::mutex> lock(mutex);
    // Set nodes do not move when others are inserted, so the pointer stays valid; a repeated name
    // yields the same pointer.
    return names.insert(name).first->c_str();
}

void Forward(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const char* category = context.category;
    // The null test has to come before strncmp, since a message context may carry no category.
    if (type != QtFatalMsg && category != nullptr &&
        std::strncmp(category, kEnginePrefix, std::strlen(kEnginePrefix)) == 0) {
        ZebCategoryLogLevel level = ZebCategoryLogLevel::Warning;
        switch (type) {
            case QtDebugMsg:
                level = ZebCategoryLogLevel::Debug;
                break;
            case QtInfoMsg:
                level = ZebCategoryLogLevel::Info;
                break;
            case QtWarningMsg:
                level = ZebCategoryLogLevel::Warning;
                break;
            case QtCriticalMsg:
            case QtFatalMsg:
                level = ZebCategoryLogLevel::Critical;
                break;
        }
        ZebCategoryLog(Interned(category), level, "%s", message.toUtf8().constData());
        return;
    }
    if (g_previous != nullptr) {
        g_previous(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    }
}

}  // namespace

void ZebForwardQtCategoryLog() {
    // The initialiser runs once even with concurrent callers. A second installation would store
    // Forward itself in g_previous, and it would then call itself without end.
    static const bool installed = [] {
        g_previous = qInstallMessageHandler(&Forward);
        return true;
    }();
    (void)installed;
}
