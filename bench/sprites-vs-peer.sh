#!/bin/sh
# The batcher's sprite frame (RenderBench, merged draws) against the same
# scene through SFML's vertex arrays (RenderVertexArrayBench), the two
# programs run in turn, REPS times each, so that both see the same load.
# Both programs set the same heap settings in themselves (SteadyHeap.cpp).
# Prints each side's wall and CPU milliseconds a frame per run and the
# ratios (SFML over the batcher: above 1, the batcher is faster) as
# min/median/max over the pairs.
#
# Usage: bench/sprites-vs-peer.sh [BUILD_DIR [REPS]]; CPUS=2,3 pins both
# programs to those cores. SFML draws through GLX: without a display the
# script runs itself on an X server in memory.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
reps=${2:-5}
ours=$build/bench/Render/RenderBench
peer=$build/bench/Render/RenderVertexArrayBench

for program in "$ours" "$peer"; do
    if [ ! -x "$program" ]; then
        echo "sprites against SFML: $program is not built" >&2
        exit 1
    fi
done
if [ -z "${DISPLAY:-}" ]; then
    if ! command -v xvfb-run > /dev/null 2>&1; then
        echo "sprites against SFML: skipped, no X display and no xvfb-run"
        exit 0
    fi
    exec xvfb-run -a "$0" "$build" "$reps"
fi

pin=""
if [ -n "${CPUS:-}" ]; then
    pin="taskset -c $CPUS"
fi

# "wall cpu" in milliseconds for one run of the benchmark FILTER of PROGRAM.
run() {
    $pin "$1" --benchmark_filter="$2" --benchmark_format=csv 2> /dev/null |
        awk -F, -v want="\"$3\"" '$1 == want { print $3, $4; found = 1 } END { exit !found }'
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
i=0
while [ "$i" -lt "$reps" ]; do
    i=$((i + 1))
    a=$(run "$ours" '^BM_SpritesThroughTheBatcher/merge:1/real_time$' 'BM_SpritesThroughTheBatcher/merge:1/real_time') ||
        { echo "sprites against SFML: RenderBench gave no figure" >&2; exit 1; }
    b=$(run "$peer" '^BM_SpritesThroughVertexArrays/real_time$' 'BM_SpritesThroughVertexArrays/real_time') ||
        { echo "sprites against SFML: RenderVertexArrayBench gave no figure" >&2; exit 1; }
    echo "$a $b" >> "$results"
    echo "run $i: batcher wall $(echo "$a" | cut -d' ' -f1) cpu $(echo "$a" | cut -d' ' -f2) ms," \
        "SFML wall $(echo "$b" | cut -d' ' -f1) cpu $(echo "$b" | cut -d' ' -f2) ms"
done

# min/median/max of column expression over the pairs.
summary() {
    awk "{ print $1 }" "$results" | sort -g | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.3f/%.3f/%.3f", v[1], m, v[NR] }'
}
echo "batcher ms (min/median/max): wall $(summary '$1') cpu $(summary '$2')"
echo "SFML ms (min/median/max):    wall $(summary '$3') cpu $(summary '$4')"
echo "ratio SFML/batcher (min/median/max): wall $(summary '$3 / $1') cpu $(summary '$4 / $2')"
