#!/usr/bin/env bash
# The whole-process benchmark of the engine beside Conky, on a private Xvfb with the xcompmgr
# compositor, both started and stopped here. Builds what is missing first.
# usage: bench/shell/run-process-bench.sh [build folder] [runs] [cpu seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
runs="${2:-20}"
cpu="${3:-60}"
cmake --build "$build" --target bench_processes Quillomatics
n=80
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
compositor=""
cleanup() {
    [ -n "$compositor" ] && kill "$compositor" 2>/dev/null
    kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT
export DISPLAY=":$n"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
xcompmgr >/dev/null 2>&1 &
compositor=$!
sleep 0.5
"$build/bench/shell/bench_processes" "$build/bin/Quillomatics" "$root/resources/samples/Clock.widget" \
    "$(command -v conky)" "$root/bench/shell/clock.conky.conf" "$runs" "$cpu"
