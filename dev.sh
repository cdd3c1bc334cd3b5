#!/usr/bin/env bash
# The project's one entry point. It needs nothing but bash and apt: every target first installs the
# build tools and the Debian packages of scripts/packages.txt that are missing (through sudo when
# not run as root), then does its work.
#
#   bash dev.sh test     configure, build and run every test through CTest (in build/)
#   bash dev.sh asan     every test again under AddressSanitizer and UBSan (in build-asan/)
#   bash dev.sh tsan     the suites whose threads meet, under ThreadSanitizer (in build-tsan/)
#   bash dev.sh fuzz     every fuzz target for FUZZ_SECONDS seconds, 60 by default (in build-fuzz/)
#   bash dev.sh check    the format and layering checks
#   bash dev.sh deps     only the install step
#   bash dev.sh run      the engine with its sample clock (a screenshot when there is no display)
#
# JOBS caps parallel compiles and tests (default: the number of processors). With CI=true a test
# that skips fails the run unless tests/allowed-skips.txt accepts its reason.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
    sed -n '/^#   bash dev.sh/s/^#   //p' "$0" >&2
    exit 2
}

deps() { bash scripts/install-deps.sh; }

jobs() { echo "${JOBS:-$(nproc)}"; }

# Runs every test of a configured build folder, writes the JUnit report there and checks the skips.
run_tests() {
    local build=$1
    shift
    (cd "$build" && env "$@" ctest --output-on-failure -j "$(jobs)" --output-junit ctest-junit.xml)
    bash scripts/check-skips.sh "$build/ctest-junit.xml"
}

# The engine with the sample clock, in a profile of its own below build/run/ (its settings, the
# bundles it unpacks and its autostart entry never touch the user's). With a display the manager runs
# there until Ctrl+C; without one a private Xvfb with a compositor shows the widget for a few
# seconds, and the screenshot's path is printed.
run_sample() {
    local engine=$PWD/build/bin/Quillomatics widget=$PWD/resources/samples/Clock.widget
    local profile=$PWD/build/run
    run_xvfb="" run_compositor="" run_manager=""
    mkdir -p "$profile/config" "$profile/data" "$profile/runtime"
    chmod 700 "$profile/runtime"
    export XDG_CONFIG_HOME=$profile/config XDG_DATA_HOME=$profile/data
    [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -w "${XDG_RUNTIME_DIR:-/nonexistent}" ] || export XDG_RUNTIME_DIR=$profile/runtime
    trap stop_sample EXIT INT TERM
    if [ -z "${DISPLAY:-}" ]; then
        local n=90
        while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1024x640x24 -nolisten tcp >"$profile/xvfb.log" 2>&1 &
        run_xvfb=$!
        export DISPLAY=":$n"
        for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
        xcompmgr >"$profile/xcompmgr.log" 2>&1 &
        run_compositor=$!
    fi
    unset QT_QPA_PLATFORM
    "$engine" &
    run_manager=$!
    # Once the manager holds its endpoint, a second start hands the clock over to it.
    for _ in $(seq 200); do
        [ -n "$(find "$XDG_RUNTIME_DIR/quillomatics" -name 'QZSystemTrayClass.*.sock' 2>/dev/null)" ] && break
        sleep 0.05
    done
    if ! kill -0 "$run_manager" 2>/dev/null; then
        echo "dev.sh run: the engine ended at its start (see above)" >&2
        return 1
    fi
    "$engine" "$widget"
    if [ -z "$run_xvfb" ]; then
        echo "Quillomatics runs on $DISPLAY with the sample clock; Ctrl+C ends it." >&2
        wait "$run_manager"
        return
    fi
    sleep "${RUN_SECONDS:-5}"
    local shot=$profile/screenshot.png
    QT_QPA_PLATFORM=xcb "$PWD/build/bin/quillomatics_screengrab" "$shot"
    stop_sample
    echo "$shot"
}

# Ends what run_sample started: the manager (which tells its widgets to quit), then the display.
stop_sample() {
    if [ -n "${run_manager:-}" ]; then
        kill -TERM "$run_manager" 2>/dev/null && wait "$run_manager" 2>/dev/null
        [ -n "${run_xvfb:-}" ] && sleep 1  # the widgets' processes end after their manager
    fi
    [ -n "${run_compositor:-}" ] && kill "$run_compositor" 2>/dev/null
    [ -n "${run_xvfb:-}" ] && kill "$run_xvfb" 2>/dev/null
    run_manager="" run_compositor="" run_xvfb=""
}

target=${1:-}
case "$target" in
test)
    deps
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$(jobs)"
    run_tests build
    ;;
asan)
    deps
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON -DQZ_BENCH=OFF
    cmake --build build-asan -j "$(jobs)"
    run_tests build-asan ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
    ;;
tsan)
    deps
    # Only what those suites need is built.
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_TSAN=ON -DQZ_BENCH=OFF
    cmake --build build-tsan -j "$(jobs)" --target test_binaries
    run_tests build-tsan TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
    ;;
fuzz)
    deps
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_FUZZ=ON
    cmake --build build-fuzz -j "$(jobs)"
    bash scripts/run-fuzzers.sh build-fuzz "${FUZZ_SECONDS:-60}"
    ;;
check)
    deps
    bash scripts/check-format.sh
    bash scripts/check-layers.sh
    ;;
deps)
    deps
    ;;
run)
    deps
    [ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$(jobs)" --target Quillomatics quillomatics_screengrab
    run_sample
    ;;
*)
    usage
    ;;
esac
