#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build at once, each for a bounded time, on its seeds and on what
# earlier runs in the same build folder kept. Inputs that reach new code are kept in
# <build>/fuzz-corpus/<target>/ (the seeds in fuzz/seeds/ are only read); an input that crashes a
# target, leaks, times out or runs out of memory goes to <build>/fuzz-findings/<target>/, and the
# log's tail is shown (libFuzzer prints a small input as base64 there, so a CI log alone reproduces
# it). Nothing is written anywhere else. Exits non-zero when any target fails.
#   bash scripts/run-fuzzers.sh <fuzz build folder> [seconds per target]
set -uo pipefail
build=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
mkdir -p "$build/fuzz-logs"
started="$build/fuzz-logs/.started"
touch "$started"
pids=()
names=()
before=()
for bin in "$build"/fuzz/*/fuzz_*; do
    [ -x "$bin" ] || continue
    name=$(basename "$bin")
    corpus="$build/fuzz-corpus/$name"
    findings="$build/fuzz-findings/$name"
    mkdir -p "$corpus" "$findings"
    # New inputs go to the first folder only.
    dirs=("$corpus")
    if [ -d "$root/fuzz/seeds/$name" ]; then dirs+=("$root/fuzz/seeds/$name"); fi
    files=("$corpus"/*)
    before+=(${#files[@]})
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$findings/" "${dirs[@]}" >"$build/fuzz-logs/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done
if [ ${#pids[@]} -eq 0 ]; then
    echo "run-fuzzers: no fuzz targets built"
    exit 0
fi
fail=0
for i in "${!pids[@]}"; do
    name=${names[$i]}
    log="$build/fuzz-logs/$name.log"
    if wait "${pids[$i]}"; then
        files=("$build/fuzz-corpus/$name"/*)
        runs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" | awk '{print $2}')
        echo "fuzz $name: ok ($runs runs, $((${#files[@]} - ${before[$i]})) new inputs kept in $build/fuzz-corpus/$name)"
    else
        echo "fuzz $name: FAILED (log: $log)"
        tail -n 40 "$log"
        while IFS= read -r finding; do
            echo "fuzz $name: finding kept in $finding"
        done < <(find "$build/fuzz-findings/$name" -type f -newer "$started")
        fail=1
    fi
done
exit $fail
