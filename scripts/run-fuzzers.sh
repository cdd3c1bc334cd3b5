#!/usr/bin/env bash
# Runs every fuzz target found in the fuzz build for a bounded time, all at once, each on a copy of
# its seed corpus. Exits non-zero when any target finds a crash.
set -uo pipefail
build=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
pids=()
names=()
for bin in "$build"/fuzz/*/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  corpus=$(mktemp -d)
  seeds="$root/fuzz/seeds/$name"
  if [ -d "$seeds" ]; then cp -r "$seeds"/. "$corpus"/; fi
  log="$build/$name.log"
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/$name-" "$corpus" >"$log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
if [ ${#pids[@]} -eq 0 ]; then
  echo "run-fuzzers: no fuzz targets built"
  exit 0
fi
fail=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: ok ($(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$build/${names[$i]}.log" | awk '{print $2}') runs)"
  else
    echo "fuzz ${names[$i]}: FAILED"; tail -n 40 "$build/${names[$i]}.log"; fail=1
  fi
done
exit $fail
