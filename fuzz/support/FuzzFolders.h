#pragma once
// The folders a fuzz run of the Qt-backed layers writes in, all below one temporary folder that goes
// when the run ends: the settings and data folders the engine is told by HOME and XDG_*, and the
// runtime folder Qt makes for itself when the session names none.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

// Points `variable` at `folder`, made if it is not there.
inline void FuzzUseFolder(const char* variable, const QString& folder) {
    if (!QDir().mkpath(folder)) std::abort();
    ::setenv(variable, folder.toLocal8Bit().constData(), 1);
}

// HOME and the XDG settings, data and cache folders, below `dir`.
inline void FuzzUsePrivateHome(const QTemporaryDir& dir) {
    FuzzUseFolder("HOME", dir.filePath(QStringLiteral("home")));
    FuzzUseFolder("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("home/config")));
    FuzzUseFolder("XDG_DATA_HOME", dir.filePath(QStringLiteral("home/data")));
    FuzzUseFolder("XDG_CACHE_HOME", dir.filePath(QStringLiteral("home/cache")));
}

// A runtime folder below `dir`, open to this user only as Qt requires, unless the session has one.
inline void FuzzUsePrivateRuntimeFolder(const QTemporaryDir& dir) {
    if (std::getenv("XDG_RUNTIME_DIR") != nullptr) return;
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    FuzzUseFolder("XDG_RUNTIME_DIR", runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
