#pragma once
// Stands in for the platform's question whether Caps Lock is on (its toggle, not whether the key is
// held). On X11 the answer is the server's Lock modifier at the moment of asking, so right after a
// press of the key it already gives the new state; where no X server is asked (offscreen) Caps Lock
// is off. Tests install an answer of their own. User-interface thread only.

bool ZebIsCapsLockOn();

using ZebCapsLockQuery = bool (*)();
// Installs a query (nullptr: the platform's); returns the previous one.
ZebCapsLockQuery ZebSetCapsLockQuery(ZebCapsLockQuery query);
