#!/usr/bin/env bash
# Lists the tests that skipped in a CTest run, with the reason each gave, from the JUnit report
# (ctest --output-junit). With CI=true it fails when a skip's reason matches none of the patterns
# of tests/allowed-skips.txt: in CI only what no install step can provide may be missing.
#   bash scripts/check-skips.sh <build>/ctest-junit.xml
set -euo pipefail
report=${1:?usage: check-skips.sh <ctest-junit.xml>}
allowed="$(cd "$(dirname "$0")/.." && pwd)/tests/allowed-skips.txt"
[ -f "$report" ] || { echo "check-skips: no report $report" >&2; exit 1; }

# One line per skipped test: "<test name><TAB><reason>". The reason is what GTEST_SKIP() was given
# (the lines between "<file>:<line>: Skipped" and "[  SKIPPED ]"), or CTest's own message when the
# test printed none.
skips=$(awk '
    function unescape(s) {
        gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\x27", s)
        gsub(/&#10;/, " ", s); gsub(/&amp;/, "\\&", s)
        return s
    }
    function attr(line, key,    m) {
        if (match(line, key "=\"[^\"]*\"")) return substr(line, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
        return ""
    }
    /<testcase / {
        name = unescape(attr($0, "name")); skipped = 0; reason = ""; ctestMessage = ""; inReason = 0
    }
    /<skipped/ { skipped = 1; ctestMessage = unescape(attr($0, "message")) }
    {
        if (inReason) {
            if ($0 ~ /^\[  SKIPPED \]/) inReason = 0
            else reason = reason (reason == "" ? "" : " ") unescape($0)
        }
        if ($0 ~ /:[0-9]+: Skipped$/) inReason = 1
    }
    /<\/testcase>/ {
        if (skipped) {
            if (reason == "") reason = ctestMessage
            print name "\t" reason
        }
        skipped = 0
    }
' "$report")

[ -n "$skips" ] || exit 0
mapfile -t patterns < <(grep -v '^\s*#' "$allowed" 2>/dev/null | sed 's/\s*$//' | grep -v '^$' || true)
refused=0
while IFS=$'\t' read -r name reason; do
    verdict="skipped"
    if [ "${CI:-}" = "true" ]; then
        verdict="NOT ALLOWED IN CI"
        for p in "${patterns[@]}"; do
            if printf '%s\n' "$reason" | grep -Eq -- "$p"; then
                verdict="skipped (allowed)"
                break
            fi
        done
        [ "$verdict" = "NOT ALLOWED IN CI" ] && refused=$((refused + 1))
    fi
    echo "check-skips: $verdict: $name: $reason"
done <<<"$skips"
if [ $refused -gt 0 ]; then
    echo "check-skips: $refused test(s) skipped for a reason tests/allowed-skips.txt does not accept;" >&2
    echo "a missing package belongs in scripts/packages.txt" >&2
    exit 1
fi
