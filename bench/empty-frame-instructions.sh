#!/bin/sh
# The cost of an empty frame in instructions: the frame loop's own work
# (hub events, the input pass over the touch and mouse devices, the render
# device's frame with its state mirroring, clear and present) while the game
# draws nothing. The test game runs headless under callgrind for two frame
# counts; start-up and shutdown cost the same in both runs, so the difference
# divided by the difference in frames is what one frame costs.
#
# Usage: bench/empty-frame-instructions.sh [ShellRenderGame binary]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$root/build/bench/bench/Render/ShellRenderGame}
short=${SHORT_FRAMES:-20}
long=${LONG_FRAMES:-120}

if ! command -v valgrind > /dev/null 2>&1; then
    echo "empty frame: valgrind is not installed (apt-get install valgrind)"
    exit 0
fi
if [ ! -x "$game" ]; then
    echo "empty frame: no test game at $game" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of one run of N frames, all threads together.
instructions() {
    # One rasteriser thread, so the driver's share does not depend on the
    # machine, and no shader cache on disk, so both runs compile alike.
    SHELL_RENDER_GAME_SCENE=empty LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
        valgrind --tool=callgrind --callgrind-out-file="$work/out.$1" \
        "$game" --headless --fixed-step --frames "$1" --data "$root/Data" --save "$work/save.$1" \
        > "$work/log.$1" 2>&1 || { cat "$work/log.$1" >&2; exit 1; }
    awk '/^(summary|totals):/ { print $2; exit }' "$work/out.$1"
}

a=$(instructions "$short")
b=$(instructions "$long")
echo "empty frame: $a instructions for $short frames, $b for $long frames"
echo "empty frame: $(( (b - a) / (long - short) )) instructions per frame"
