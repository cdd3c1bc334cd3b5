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
#   bash dev.sh run      the engine with its sample widget (arrives with the engine's executable)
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
    echo "dev.sh run: not there yet. The engine cannot open a widget until its loader, script host and" >&2
    echo "application shell land; there is no Quillomatics executable to run." >&2
    exit 1
    ;;
*)
    usage
    ;;
esac
