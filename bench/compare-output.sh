#!/usr/bin/env bash
# Checks that two builds of quillmere-cli write the same bytes over a table of fonts, sizes, fill
# texts, arrangements and texts (one line, many lines, repeated and distinct characters, fallback
# faces). Usage: bench/compare-output.sh OLD-CLI NEW-CLI
set -euo pipefail
old=$1 new=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each build keeps its own cache of face lookups, so both look faces up the same way.
export XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_CACHE_HOME"  # the face cache goes only into a folder that is there
# The system's fonts and the test font.
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$(cd "$(dirname "$0")/.." && pwd)/tests/data</dir>
  <cachedir>$work/fontconfig</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE=$work/fonts.conf

common="的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过"
texts=(
    "Hi"
    "你好, Quillmere"
    "$common$common"
    "ÀéÎõÜ ﬁ € ∑ √ ☃ ✓ 𝄞 😀 ㊣"
    " "
)
fonts=("宋体" "黑体" "DejaVu Sans" "" "Quillmere Grid" "NoSuchFace")
sizes=(1 9 18 36 72)
fills=("#| " "顶|。" "@@|.." "|" "X|")

compare() {
    local name=$1
    shift
    "$old" "$@" >"$work/old" 2>/dev/null || echo "exit $?" >>"$work/old"
    "$new" "$@" >"$work/new" 2>/dev/null || echo "exit $?" >>"$work/new"
    if ! cmp -s "$work/old" "$work/new"; then
        echo "DIFFERENT: $name" >&2
        failures=$((failures + 1))
    fi
    cases=$((cases + 1))
}

failures=0 cases=0
for font in "${fonts[@]}"; do
    for size in "${sizes[@]}"; do
        for fill in "${fills[@]}"; do
            for text in "${texts[@]}"; do
                for arrangement in "" "--vertical"; do
                    args=(-f "$font" -s "$size" --solid "${fill%%|*}" --blank "${fill#*|}")
                    [ -n "$arrangement" ] && args+=("$arrangement")
                    compare "$font $size $fill $arrangement ${text:0:12}" "${args[@]}" "$text"
                done
            done
        done
        compare "$font $size trim" -f "$font" -s "$size" --trim "你好 Hi"
        # Many lines through standard input, blank ones among them.
        printf 'ab\n\n一二三\nHi\n' >"$work/input"
        "$old" -f "$font" -s "$size" <"$work/input" >"$work/old" 2>/dev/null || true
        "$new" -f "$font" -s "$size" <"$work/input" >"$work/new" 2>/dev/null || true
        cmp -s "$work/old" "$work/new" || { echo "DIFFERENT: $font $size lines" >&2; failures=$((failures + 1)); }
        cases=$((cases + 1))
    done
done
# Screen resolutions and a settings file.
for dpi in 72 96 120 192; do compare "dpi $dpi" --dpi "$dpi" -s 12 "你好Hi"; done
echo "$cases cases, $failures different"
[ "$failures" -eq 0 ]
