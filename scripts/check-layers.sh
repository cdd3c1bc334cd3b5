#!/usr/bin/env bash
# Fails when a layer reaches above itself. Calls go downward only, shell -> script -> render -> core
# -> platform, so a file of one layer neither includes a header of a higher one nor declares one of
# its classes (class QZView; is naming render from below as much as an include is). Besides:
#   - core includes no Qt header, and from platform/ only the Qt-free library qzplatform: no header
#     of a platform subfolder that builds a library of its own (the Qt, X11 and GLib backends);
#   - platform includes Qt headers only in its Qt adapters, the files scripts/layer-exceptions.txt
#     names on its "qt" lines;
#   - updatesvc includes no Qt header and nothing of the engine.
# Each known breach stands on an "allow" line of scripts/layer-exceptions.txt until the change that
# mends it removes the line; a line that no longer matches a breach fails the check too.
set -euo pipefail
cd "$(dirname "$0")/.."
exceptions=scripts/layer-exceptions.txt
layers=(platform core render script shell)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- "${layers[@]/%//}" updatesvc/ | grep -E '\.(h|hpp|cpp|cc|inl)$' || true)
else
    mapfile -t files < <(find "${layers[@]}" updatesvc -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \
        -o -name '*.cc' -o -name '*.inl' \) 2>/dev/null | sort)
fi
present=()
for f in "${files[@]}"; do [ -f "$f" ] && present+=("$f"); done

# The classes of each layer, by the one-class-per-header rule: a header's name is its class's name.
declare -A classLayer
for f in "${present[@]}"; do
    case "$f" in *.h | *.hpp) ;; *) continue ;; esac
    layer=${f%%/*}
    [ -n "${rank[$layer]:-}" ] || continue
    name=${f##*/}
    classLayer[${name%.*}]=$layer
done

# The platform subfolders that build a library of their own.
backends=()
while IFS= read -r cm; do backends+=("$(dirname "$cm")/"); done < <(find platform -mindepth 2 -name CMakeLists.txt | sort)

qtPatterns=()
declare -A allowed=() used=()
lineNo=0
while IFS= read -r line || [ -n "$line" ]; do
    lineNo=$((lineNo + 1))
    line=${line%%#*}
    read -r kind a b rest <<<"$line" || true
    case "$kind" in
    "") ;;
    qt) qtPatterns+=("$a") ;;
    allow) allowed["$a $b"]=$lineNo ;;
    *) echo "check-layers: $exceptions:$lineNo: unknown line kind '$kind'" >&2; exit 1 ;;
    esac
done <"$exceptions"

isQt() { [[ $1 =~ ^Qt?[A-Z][A-Za-z0-9_]*(/|$) || $1 =~ ^Qt[A-Za-z0-9]+/ ]]; }

breaches=0
declare -A qtUsed
report() {  # file, what, why
    local key="$1 $2"
    if [ -n "${allowed[$key]:-}" ]; then
        used[$key]=1
        return
    fi
    echo "check-layers: $1: $3"
    breaches=$((breaches + 1))
}

# One record per include and per class declaration: "inc|fwd <TAB> file <TAB> target".
mapfile -t records < <(awk '
    /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
        s = $0
        sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", s)
        sub(/[>"].*$/, "", s)
        print "inc\t" FILENAME "\t" s
        next
    }
    /^[ \t]*(friend[ \t]+)?(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*;/ {
        s = $0
        sub(/^[ \t]*(friend[ \t]+)?(class|struct)[ \t]+/, "", s)
        sub(/[ \t]*;.*$/, "", s)
        print "fwd\t" FILENAME "\t" s
    }
' "${present[@]}")

# Which of the tree's headers bring in Qt, directly or through others of the tree.
declare -A isFile reachesQt edges
for f in "${present[@]}"; do isFile[$f]=1; done
resolved=""
resolve() {  # file, include target: sets resolved to the tree's file it names, or ""
    resolved=""
    if [ -n "${isFile[$2]:-}" ]; then
        resolved=$2
    elif [ -n "${isFile[${1%/*}/$2]:-}" ]; then
        resolved=${1%/*}/$2
    fi
}
for r in "${records[@]}"; do
    IFS=$'\t' read -r what file target <<<"$r"
    [ "$what" = inc ] || continue
    if isQt "$target"; then
        reachesQt[$file]=1
    else
        resolve "$file" "$target"
        [ -n "$resolved" ] && edges[$file]+="$resolved "
    fi
done
changed=1
while [ $changed -eq 1 ]; do
    changed=0
    for f in "${!edges[@]}"; do
        [ -n "${reachesQt[$f]:-}" ] && continue
        for to in ${edges[$f]}; do
            if [ -n "${reachesQt[$to]:-}" ]; then
                reachesQt[$f]=1
                changed=1
                break
            fi
        done
    done
done

adapter=""
qtAdapter() {  # file: sets adapter to the "qt" pattern it matches, or ""
    local p
    adapter=""
    for p in "${qtPatterns[@]}"; do
        # shellcheck disable=SC2053  # the pattern is a glob on purpose
        if [[ $1 == $p ]]; then
            adapter=$p
            return
        fi
    done
}

for r in "${records[@]}"; do
    IFS=$'\t' read -r what file target <<<"$r"
    layer=${file%%/*}
    if [ "$what" = fwd ]; then
        owner=${classLayer[$target]:-}
        if [ -n "$owner" ] && [ -n "${rank[$layer]:-}" ] && [ "${rank[$owner]}" -gt "${rank[$layer]}" ]; then
            report "$file" "$target" "names $target, a class of the higher layer $owner"
        fi
        continue
    fi
    # Qt, included directly or through a header of the tree.
    qt=""
    if isQt "$target"; then
        qt="the Qt header <$target>"
    else
        resolve "$file" "$target"
        [ -n "$resolved" ] && [ -n "${reachesQt[$resolved]:-}" ] && qt="$target, which brings in Qt"
    fi
    if [ -n "$qt" ]; then
        case "$layer" in
        core | updatesvc) report "$file" "$target" "includes $qt" ;;
        platform)
            qtAdapter "$file"
            if [ -n "$adapter" ]; then
                qtUsed[$adapter]=1
            else
                report "$file" "$target" "includes $qt outside the Qt adapters"
            fi
            ;;
        esac
    fi
    # A header of another layer.
    top=${target%%/*}
    [ "$target" != "$top" ] && [ -n "${rank[$top]:-}" ] || continue
    if [ "$layer" = updatesvc ]; then
        report "$file" "$target" "includes $target: the update service uses nothing of the engine"
    elif [ -n "${rank[$layer]:-}" ] && [ "${rank[$top]}" -gt "${rank[$layer]}" ]; then
        report "$file" "$target" "includes $target, of the higher layer $top"
    elif [ "$layer" = core ] && [ "$top" = platform ]; then
        for b in "${backends[@]}"; do
            if [[ $target == "$b"* ]]; then
                report "$file" "$target" "includes $target, of the library ${b%/} (core uses only qzplatform)"
            fi
        done
    fi
done

stale=0
for key in "${!allowed[@]}"; do
    if [ -z "${used[$key]:-}" ]; then
        echo "check-layers: $exceptions:${allowed[$key]}: \"allow $key\" matches no breach any more: remove the line"
        stale=$((stale + 1))
    fi
done
for p in "${qtPatterns[@]}"; do
    if [ -z "${qtUsed[$p]:-}" ]; then
        echo "check-layers: $exceptions: \"qt $p\" names no file that includes Qt: remove the line"
        stale=$((stale + 1))
    fi
done
if [ $((breaches + stale)) -gt 0 ]; then
    echo "check-layers: $breaches breach(es) of the layers, $stale stale exception(s)" >&2
    exit 1
fi
echo "check-layers: ${#present[@]} files keep to the layers (${#allowed[@]} known breach(es) allowed)"
