#!/bin/sh
# A steady frame of online versus (an in-memory opponent in the process,
# answering every message a frame later) beside one of the classic game, in
# instructions: the versus frame program (bench/Game/App/VersusFrame) runs
# headless under callgrind for two frame counts in each mode, both past its
# settle frame, and the difference divided by the difference in frames is
# one frame. Both play the program's wave lists, which throw nothing: what
# differs is the versus work (the wave messages, the wait for the
# opponent's at each boundary, the versus HUD). The whole main thread is
# counted, and the update alone (RunTaskFrame and all it calls).
#
# Usage: bench/versus-frame-instructions.sh [VersusFrame binary] [data folder]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/bench/bench/Game/App/VersusFrame}
data=${2:-$(dirname "$program")/../../../data}
short=${SHORT_FRAMES:-720}
long=${LONG_FRAMES:-840}

if ! command -v valgrind > /dev/null 2>&1; then
    echo "versus frame: valgrind is not installed (apt-get install valgrind)"
    exit 0
fi
if [ ! -x "$program" ]; then
    echo "versus frame: no versus frame program at $program" >&2
    exit 1
fi
if [ ! -d "$data/Config" ]; then
    echo "versus frame: no data folder at $data" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The build's data with the program's wave lists laid over it.
data=$(cd "$data" && pwd)
mkdir -p "$work/data/WaveManager"
for entry in "$data"/*; do
    name=$(basename "$entry")
    [ "$name" = WaveManager ] || ln -s "$entry" "$work/data/$name"
done
for entry in "$data"/WaveManager/*; do
    ln -s "$entry" "$work/data/WaveManager/$(basename "$entry")"
done
for list in "$root"/bench/Game/App/VersusFrame/data/WaveManager/*.xml; do
    rm -f "$work/data/WaveManager/$(basename "$list")"
    cp "$list" "$work/data/WaveManager/"
done

# Instructions of one run of N frames in mode $1 (the main thread); a third
# argument limits the count to what runs inside that function.
instructions() {
    toggle=""
    [ $# -gt 2 ] && toggle="--toggle-collect=$3"
    out="$work/out.$1.$2"
    VERSUS_FRAME_MODE=$1 ALSOFT_DRIVERS=null LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
        valgrind --tool=callgrind --separate-threads=yes $toggle --callgrind-out-file="$out" \
        "$program" --headless --fixed-step --frames "$2" --save "$work/save.$1.$2" --data "$work/data" \
        > "$work/log.$1.$2" 2>&1 || { cat "$work/log.$1.$2" >&2; exit 1; }
    grep '^versus frame:' "$work/log.$1.$2" >&2 || true
    awk '/^(summary|totals):/ { print $2; exit }' "$out-01"
}

per_frame() {
    a=$(instructions "$1" "$short" ${2:+"$2"})
    b=$(instructions "$1" "$long" ${2:+"$2"})
    echo $(( (b - a) / (long - short) ))
}

classic=$(per_frame classic)
online=$(per_frame online)
echo "versus frame: classic $classic, online versus $online instructions per frame (update and render)"
awk -v c="$classic" -v o="$online" 'BEGIN { printf "versus frame: online / classic %.3f\n", o / c }'
classic=$(per_frame classic 'RunTaskFrame*')
online=$(per_frame online 'RunTaskFrame*')
echo "versus frame: classic $classic, online versus $online instructions per frame in the update (RunTaskFrame)"
awk -v c="$classic" -v o="$online" 'BEGIN { printf "versus frame: online / classic %.3f in the update\n", o / c }'
