#pragma once
// ZebWidget: the engine's record of one widget, known by the path it was given (a description file
// ".zeb", a bundle folder ".widget" or a zipped bundle ".widget"). It finds a missing path in the
// user's widgets folder, recognises the three kinds, unpacks a zipped bundle below the local
// application data folder, finds the bundle's description file, derives the widget's name, and
// runs the open sequence of the widget in this process (Load). In the manager the same record is
// the process record of the widget's child (its process fields only).
// Paths use "/"; names are compared without case only where the record says so.
// Ownership: reference counted (1 at construction; Release deletes at 0); hold it in a QZRef.
// Thread: the user-interface thread only.
#include "core/QZString.h"

class ZebWidgetRuntime;

class ZebWidget {
public:
    // What the record throws when a widget cannot be found, unpacked or opened as a bundle. The
    // message is localised already; callers show it in their own open-error box.
    struct WidgetNotFound {
        QZString message;
    };

    // Bundle types, set by Load.
    static constexpr int kBundlePlainFile = 1;
    static constexpr int kBundle = 2;

    // Every leading and trailing double quote of the path is removed. When nothing exists at the
    // path, the user's widgets folder is tried: that folder, "/", the path, and ".widget" unless
    // the path ends in it (without case); that candidate replaces the path when it exists.
    explicit ZebWidget(const QZString& path);
    ZebWidget(const ZebWidget&) = delete;
    ZebWidget& operator=(const ZebWidget&) = delete;

    void AddRef() noexcept { ++m_refCount; }
    void Release() noexcept;
    int GetRefCount() const noexcept { return m_refCount; }

    // The open sequence: unpacks a zipped bundle, finds and reads the description file and hands
    // it to the widget loader with the process's widget runtime. True when the widget was read and
    // built. False after a failure that was logged (an unreadable or empty description) or shown
    // in the localised failure box (the loader's failures). Throws WidgetNotFound for a path that
    // does not exist, a ZIP bundle that cannot be opened or unpacked, and a bundle without a
    // description file.
    bool Load();

    // The name the load took from the description path, else one derived from the given path.
    QZString GetName() const;
    // The given path (quotes removed, or the widgets-folder candidate).
    const QZString& GetPath() const noexcept { return m_path; }
    // The folder of the description file, once loaded.
    const QZString& GetFolder() const noexcept { return m_folder; }
    const QZString& GetDescriptionPath() const noexcept { return m_descriptionPath; }
    const QZString& GetDescriptionFileName() const noexcept { return m_descriptionFileName; }
    int GetBundleType() const noexcept { return m_bundleType; }
    // The widget's own version setting, copied after a successful load.
    const QZString& GetVersion() const noexcept { return m_version; }

    // The relative path (backslashes taken as separators) below the folder; any path is put below
    // it, and with no folder the path comes back with only its separators changed.
    QZString ResolvePath(const QZString& relativePath) const;
    // Whether something exists at the given path (the status query follows links).
    bool FileExists() const;

    // The child process of this widget, as the manager keeps it: -1 when none.
    int GetProcessId() const noexcept { return m_processId; }
    void SetProcessId(int processId) noexcept { m_processId = processId; }
    int GetThreadId() const noexcept { return m_threadId; }
    void SetThreadId(int threadId) noexcept { m_threadId = threadId; }
    // The child's endpoint, opaque to the record; null when none.
    void* GetEndpointWindow() const noexcept { return m_endpointWindow; }
    void SetEndpointWindow(void* endpoint) noexcept { m_endpointWindow = endpoint; }
    // A message for the widget's "onTellWidget" event that waits for the endpoint.
    const QZString& GetPendingMessage() const noexcept { return m_pendingMessage; }
    void SetPendingMessage(const QZString& message) { m_pendingMessage = message; }
    // False without a process id (-1, or any number that names no single process); otherwise
    // whether a process of that id exists (one of another user counts).
    bool IsProcessRunning() const;

    // The description path for a path, or "" (folder and bundle type then unchanged): a ".zeb"
    // path itself (type 1, or 2 in the "Contents" folder of a ".widget" folder), or the
    // description file of a ".widget" folder (type 2).
    static QZString Identify(const QZString& path, QZString& folder, int& bundleType);
    // The description file of a bundle folder: the first ".zeb" file (by name without case) larger
    // than 1 byte in its "Contents" folder or, when "Contents" has no ".zeb" at all, in the folder
    // itself; "" when there is none. Both "more than one" and "none" are logged.
    static QZString FindDescriptionFile(const QZString& folder);
    // Unpacks a zipped bundle into its own folder below the unpack root (see UnpackRoot),
    // replacing the folder's earlier content only once the unpack has succeeded, and gives the top
    // level's description file or bundle folder ("" when there is none). Throws WidgetNotFound.
    static bool Unpack(const QZString& archivePath, QZString& descriptionPath);
    // The local application data folder + "/Tessivar/Quillomatics"; "" when there is none.
    static QZString UnpackRoot();

private:
    ~ZebWidget() = default;
    // The widget's name from the description path (the loaded name).
    QZString NameFromDescription() const;
    void ShowLoadFailure(int code, const QZString& requiredVersion, const QZString& engineVersion,
                         const QZString& errorText) const;

    QZString m_name;
    QZString m_descriptionFileName;
    QZString m_descriptionPath;
    QZString m_path;
    QZString m_folder;
    int m_bundleType = 0;
    int m_processId = -1;
    int m_threadId = -1;
    void* m_endpointWindow = nullptr;
    QZString m_pendingMessage;
    int m_refCount = 1;
    QZString m_version;
    // The folder a zipped bundle was unpacked into by Load; "" for the other kinds.
    QZString m_unpackedFolder;
};
