#!/bin/sh
# The cost of a frame of the empty game session in instructions, beside the
# engine's own empty frame (bench/empty-frame-instructions.sh): the game
# runs headless under callgrind for two frame counts, both past the splash,
# and the difference divided by the difference in frames is one frame. The
# update alone (the frame step, RunTaskFrame, and all it calls) is counted
# in a second pair of runs that collect only inside it.
#
# Usage: bench/session-frame-instructions.sh [kivastorel binary]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$root/build/bench/Game/App/kivastorel}
short=${SHORT_FRAMES:-80}
long=${LONG_FRAMES:-200}

if ! command -v valgrind > /dev/null 2>&1; then
    echo "session frame: valgrind is not installed (apt-get install valgrind)"
    exit 0
fi
if [ ! -x "$game" ]; then
    echo "session frame: no game at $game" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of one run of N frames; a second argument limits the count to
# what runs inside that function.
instructions() {
    toggle=""
    [ $# -gt 1 ] && toggle="--toggle-collect=$2"
    LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
        valgrind --tool=callgrind $toggle --callgrind-out-file="$work/out.$1" \
        "$game" --headless --fixed-step --frames "$1" --save "$work/save.$1" \
        > "$work/log.$1" 2>&1 || { cat "$work/log.$1" >&2; exit 1; }
    awk '/^(summary|totals):/ { print $2; exit }' "$work/out.$1"
}

a=$(instructions "$short")
b=$(instructions "$long")
echo "session frame: $(( (b - a) / (long - short) )) instructions per frame (update and render)"
a=$(instructions "$short" 'RunTaskFrame*')
b=$(instructions "$long" 'RunTaskFrame*')
echo "session frame: $(( (b - a) / (long - short) )) instructions per frame in the update (RunTaskFrame)"
