#pragma once
// ZebWindowScriptHost: what a widget window asks of the script layer - setting a script global to a
// text, taking the record of a finished background command out of its table, and asking for the
// widget to be reloaded once the running handler has returned. The script layer (or the application
// on its behalf) installs its host at start-up; until then the neutral host sets nothing, finds no
// command and reloads nothing.
// Thread: the user-interface thread.
#include "core/QZString.h"

class ZebWindowScriptHost {
public:
    // A background command once it finished: the script global that receives the output, the
    // command and its output.
    struct BackgroundCommand {
        QZString target;
        QZString command;
        QZString output;
    };

    virtual ~ZebWindowScriptHost() = default;
    virtual void SetGlobalString(const QZString& name, const QZString& value) = 0;
    // Copies the record of the id out of the table and removes it; false (record untouched) when
    // the id is not in the table.
    virtual bool TakeBackgroundCommand(unsigned id, BackgroundCommand& record) = 0;
    virtual void PostReloadWidget() = 0;
};

// Installs the host (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetWindowScriptHost(ZebWindowScriptHost* host) noexcept;
// The installed host, or the neutral one.
ZebWindowScriptHost& ZebGetWindowScriptHost() noexcept;
