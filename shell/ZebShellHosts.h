#pragma once
// The hosts the application installs behind the lower layers' narrow interfaces at start-up, in
// both roles (the manager runs the first-run welcome widget itself): the rendering layer's element
// factory, the thread timers on Qt's event loop, the redraw pass after every script run, what widget
// windows ask of the script layer (script globals, finished background commands, the reload), the
// Secret Service for secure preference values, the preferences dialog's side of the application,
// the about box, and the engine's Qt log categories on the platform's log path. Each lives until
// the process ends.
// Thread: the user-interface thread, once the Qt application exists.

void ZebInstallShellHosts();
