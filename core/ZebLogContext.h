#pragma once
// What the log functions ask of the widget runtime: its debug level, read on every call, and the
// current widget's name. The runtime installs its context; until then the level is off (1) and the
// name is empty.
// Thread: the user-interface thread.
#include "core/QZString.h"

class ZebLogContext {
public:
    virtual ~ZebLogContext() = default;
    // 1 off, 2 on, 3 errors, 4 verbose.
    virtual int GetDebugLevel() const noexcept = 0;
    // The current widget's name, empty before a widget is loaded.
    virtual QZString GetWidgetName() const = 0;
};

// Installs the context (not owned; it must outlive its installation). Null restores the default.
void ZebSetLogContext(const ZebLogContext* context) noexcept;
const ZebLogContext& ZebGetLogContext() noexcept;
