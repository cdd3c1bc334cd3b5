/*
 * Fills an action from its parts; function and extra keep their defaults.
 */
#include "core/ZebAction.h"

ZebAction::ZebAction(const QZString& trigger, const QZString& script, const QZString& file, int line,
                     float interval)
    : trigger(trigger), script(script), interval(interval), line(line), file(file) {}
