#pragma once
// ZebWidgetLoaderHost: how the open sequence hands a widget description to the widget loader,
// which turns it into element objects with their views and script objects. Unless another host is
// installed (tests of the open sequence install one that answers what they choose), the engine's
// own ZebWidgetLoader reads it.
// Thread: the user-interface thread.
#include "core/QZString.h"

class ZebWidgetRuntime;

class ZebWidgetLoaderHost {
public:
    // The loader's result codes.
    static constexpr int kLoaded = 0;
    static constexpr int kParseFailed = 1;
    static constexpr int kNeedsNewerEngine = 2;
    static constexpr int kNotAWidget = 3;
    static constexpr int kOtherPlatform = 4;

    virtual ~ZebWidgetLoaderHost() = default;
    // Reads the description text into the runtime. The paths are full paths: the description
    // file (named in the loader's error lines) and the path the widget was opened with. The
    // encoding is the preferred code page for the widget's script files (-1 for none). Returns
    // one of the codes above; with kNeedsNewerEngine the required version is the widget's
    // minimumVersion, and with the others but kLoaded the error text says why.
    virtual int ReadWidget(const QZString& descriptionPath, const QZString& widgetPath, const QZString& text,
                           ZebWidgetRuntime& runtime, const QZString& engineVersion,
                           QZString& requiredVersion, int encoding, QZString& errorText) = 0;
};

// Installs the host (not owned; it must outlive its installation). Null restores the engine's loader.
void ZebSetWidgetLoaderHost(ZebWidgetLoaderHost* host) noexcept;
// The installed host, or the engine's loader.
ZebWidgetLoaderHost& ZebGetWidgetLoaderHost() noexcept;
