#!/bin/sh
# The super fruit's burst frame (25 juice splats, 8 pieces whose models are
# read then, 8 jiblets and the "+N" text) beside a steady arcade frame of
# sixteen flying fruit, in instructions: each run of
# SuperFruitFrame counts only inside its one measured frame. Each run also
# prints the heap allocations of that frame.
#
# Usage: bench/superfruit-frame-instructions.sh [SuperFruitFrame binary]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/bench/bench/Game/Session/SuperFruitFrame}

if ! command -v valgrind > /dev/null 2>&1; then
    echo "super fruit frame: valgrind is not installed (apt-get install valgrind)"
    exit 0
fi
if [ ! -x "$program" ]; then
    echo "super fruit frame: no program at $program" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for mode in steady burst; do
    LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
        valgrind --tool=callgrind --toggle-collect=MeasuredFrame --callgrind-out-file="$work/out.$mode" \
        "$program" "$mode" > "$work/log.$mode" 2>&1 || { cat "$work/log.$mode" >&2; exit 1; }
    count=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/out.$mode")
    echo "super fruit frame: $mode: $count instructions; $(grep 'heap allocations' "$work/log.$mode")"
done
