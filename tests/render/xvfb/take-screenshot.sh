#!/usr/bin/env bash
# Photographs a widget window with a translucent shape over another window, on a private Xvfb with
# the xcompmgr compositor (both started and stopped by render_xvfb_shot itself).
# usage: tests/render/xvfb/take-screenshot.sh [build folder] [output.png]
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$PWD/widget-window.png}"
cmake --build "$build" --target render_xvfb_shot
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR="$runtime" "$build/tests/render/xvfb/render_xvfb_shot" "$out"
