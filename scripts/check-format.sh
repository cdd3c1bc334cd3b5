#!/usr/bin/env bash
# Fails when a tracked .cpp or .h file differs from what clang-format makes of it with the root
# .clang-format, and names each such file (clang-format -i <file> mends it). Outside a git clone it
# checks every such file of the tree but the build folders.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
    mapfile -d '' files < <(find . \( -path './build*' -prune \) -o \( -name '*.cpp' -o -name '*.h' \) -type f \
        -printf '%P\0' | sort -z)
fi
present=()
for f in "${files[@]}"; do
    [ -f "$f" ] && present+=("$f")  # a file deleted in the work tree but not yet in the index is skipped
done
# One run over all files; each difference is reported as "<file>:<line>:<column>: error: ...".
report=$(clang-format --dry-run -Werror "${present[@]}" 2>&1) && exit_code=0 || exit_code=$?
if [ $exit_code -ne 0 ]; then
    mapfile -t bad < <(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | uniq)
    printf '%s\n' "$report" | head -n 60 | sed 's/^/    /'
    for f in "${bad[@]}"; do echo "check-format: not formatted: $f"; done
    echo "check-format: ${#bad[@]} of ${#present[@]} files differ from .clang-format; run clang-format -i on them" >&2
    exit 1
fi
echo "check-format: ${#present[@]} files formatted"
