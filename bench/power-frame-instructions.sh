#!/bin/sh
# The arcade power-ups' frame in instructions beside the frame's reset of
# its values alone: WavesBench's power frame benchmark (freeze, frenzy and
# double running) runs under callgrind twice, collecting once inside
# PowerUpManager::Update and once inside PowerUpManager::ResetFrameModifiers,
# and each count is divided by the number of calls the benchmark says it made.
#
# Usage: bench/power-frame-instructions.sh [WavesBench binary]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/bench/bench/Game/Waves/WavesBench}

if ! command -v valgrind > /dev/null 2>&1; then
    echo "power frame: valgrind is not installed (apt-get install valgrind)"
    exit 0
fi
if [ ! -x "$bench" ]; then
    echo "power frame: no benchmark at $bench" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions inside the function, and the number of its calls, which the
# benchmark reports as the counter named by the second argument.
collect() {
    valgrind --tool=callgrind --toggle-collect="$1" --callgrind-out-file="$work/out" \
        "$bench" --benchmark_filter=BM_PowersFrame --benchmark_counters_tabular=false > "$work/log" 2>&1 ||
        { cat "$work/log" >&2; exit 1; }
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/out")
    calls=$(sed -n "s/.* $2=\([0-9.]*\)\([kM]*\).*/\1 \2/p" "$work/log" |
        awk '{ n = $1; if ($2 == "k") n *= 1000; if ($2 == "M") n *= 1000000; print n; exit }')
    echo "$total ${calls:-0}"
}

set -- $(collect 'PowerUpManager::Update(float)' updates)
frame_total=$1 frame_calls=$2
set -- $(collect 'PowerUpManager::ResetFrameModifiers()' resets)
reset_total=$1 reset_calls=$2
awk -v ft="$frame_total" -v fc="$frame_calls" -v rt="$reset_total" -v rc="$reset_calls" 'BEGIN {
    if (fc == 0 || rc == 0) { print "power frame: no calls counted"; exit 1 }
    f = ft / fc; r = rt / rc
    printf "power frame: %.0f instructions a frame (%d frames), the reset alone %.1f (%d calls), ratio %.0f\n",
        f, fc, r, rc, f / r }'
