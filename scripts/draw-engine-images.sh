#!/usr/bin/env bash
# Draws the engine's own pictures again into resources/images/, and the widgets folder's picture
# into resources/Resources/ (after a change to resources/images/source/DrawEngineImages.cpp). Uses
# the build folder given (default build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target DrawEngineImages
QT_QPA_PLATFORM=offscreen "$build/resources/DrawEngineImages" "$root/resources/images" "$root/resources/Resources"
echo "drawn into $root/resources/images and $root/resources/Resources; look at each picture before committing it"
