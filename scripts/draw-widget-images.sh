#!/usr/bin/env bash
# Draws the pictures of the built-in widgets (resources/Resources/Welcome.widget, Update.widget) and
# of the sample clock (resources/samples/Clock.widget) again, after a change to
# resources/images/source/DrawWidgetImages.cpp. Uses the build folder given (default build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target DrawWidgetImages
QT_QPA_PLATFORM=offscreen "$build/resources/DrawWidgetImages" "$root/resources"
echo "drawn below $root/resources; look at each picture before committing it"
