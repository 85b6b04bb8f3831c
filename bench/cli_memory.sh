#!/usr/bin/env bash
# Peak resident memory of quillmere-cli on large inputs, against the goals it is built for:
#   100,000 CJK characters as 10,000 lines of 10      goal <= 32 MB
#   the same 100,000 characters as one line           goal <= 64 MB
#   the one line with --trim                          goal <= 2 x output + 64 MiB
#   a settings file of 60 MB of bare line feeds       goal <= 2 x file + 16 MiB
#   a line of standard input that never ends          refused; goal <= 64 MiB
# Usage: bench/cli_memory.sh [path/to/quillmere-cli]   (default build/bin/quillmere-cli)
# The figures are measurements, not pass/fail checks: the script prints them and the goals.
set -euo pipefail

cli=${1:-build/bin/quillmere-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
common = ("的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过"
          "子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体")
text = (common * (100000 // len(common) + 1))[:100000]
with open(f"{work}/lines.txt", "w", encoding="utf-8") as f:
    for i in range(0, 100000, 10):
        f.write(text[i:i + 10] + "\n")
with open(f"{work}/line.txt", "w", encoding="utf-8") as f:
    f.write(text + "\n")
with open(f"{work}/feeds.ini", "wb") as f:
    f.write(b"\n" * 60_000_000)  # within the bound of 64 MiB that settings files are read to
PY

# Runs the tool with the input file on standard input; prints peak RSS (KiB) and output bytes.
measure() {
    local name=$1 input=$2 goal=$3
    shift 3
    local out="$work/out.txt"
    rm -f "$out"
    /usr/bin/time -f '%M' -o "$work/rss" "$cli" "$@" -o "$out" <"$input" || true
    local rss bytes
    rss=$(tail -n 1 "$work/rss")  # after time's line on a failed run
    bytes=$(stat -c %s "$out" 2>/dev/null || echo 0)
    printf '%-32s peak %8d KiB  output %11d bytes  goal %s\n' "$name" "$rss" "$bytes" "$goal"
}

measure "10,000 lines of 10 characters" "$work/lines.txt" "<= 32 MB"
measure "one line of 100,000" "$work/line.txt" "<= 64 MB"
measure "one line of 100,000, --trim" "$work/line.txt" "<= 2 x output + 64 MiB" --trim
measure "60 MB of line feeds as settings" "$work/lines.txt" "<= 2 x 60 MB + 16 MiB" \
    --settings "$work/feeds.ini" --size 1
measure "an endless line (/dev/zero)" /dev/zero "refused, <= 64 MiB"
