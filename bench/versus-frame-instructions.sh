#!/bin/sh
# A steady frame of online versus (an in-memory opponent in the process,
# answering every message a frame later) beside one of the classic game, in
# instructions: the versus frame program (bench/Game/App/VersusFrame) runs
# headless under callgrind for two frame counts in each mode, both past its
# settle frame, and the difference divided by the difference in frames is
# one frame. Both play the program's wave lists, which throw nothing: what
# differs is the versus work (the wave messages, the wait for the
# opponent's at each boundary, the versus HUD). The whole main thread is
# counted, and from the same profiles the update alone (RunTaskFrame and all
# it calls). The two modes run side by side.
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

# One run of N frames in mode $1 under callgrind, its profile kept as
# out.MODE.N; the main thread, where the game, its UI and (with no
# rasteriser threads) the driver's drawing run.
run() {
    VERSUS_FRAME_MODE=$1 ALSOFT_DRIVERS=null LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
        valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/out.$1.$2" \
        "$program" --headless --fixed-step --frames "$2" --save "$work/save.$1.$2" --data "$work/data" \
        > "$work/log.$1.$2" 2>&1 || { cat "$work/log.$1.$2" >&2; exit 1; }
    grep '^versus frame:' "$work/log.$1.$2" >&2 || true
}

# The instructions of a run's main thread, all of them or (with a second
# argument) those of that function with everything it calls.
total() {
    awk '/^(summary|totals):/ { print $2; exit }' "$work/out.$1-01"
}
inclusive() {
    callgrind_annotate --inclusive=yes --threshold=100 "$work/out.$1-01" 2>/dev/null |
        awk -v name=":$2" 'index($0, name) { gsub(",", "", $1); print $1; found = 1; exit }
            END { if (!found) print 0 }'
}

# The two modes' runs side by side, each frame count after the other.
for frames in "$short" "$long"; do
    run classic "$frames" &
    classic_run=$!
    run online "$frames" &
    online_run=$!
    wait $classic_run
    wait $online_run
done

per_frame() {
    echo $(( ($2 - $1) / (long - short) ))
}
for mode in classic online; do
    eval "${mode}_frame=\$(per_frame \$(total $mode.$short) \$(total $mode.$long))"
    eval "${mode}_update=\$(per_frame \$(inclusive $mode.$short 'RunTaskFrame(') \$(inclusive $mode.$long 'RunTaskFrame('))"
done
echo "versus frame: classic $classic_frame, online versus $online_frame instructions per frame (update and render)"
echo "versus frame: classic $classic_update, online versus $online_update instructions per frame in the update (RunTaskFrame)"
awk -v c="$classic_frame" -v o="$online_frame" -v cu="$classic_update" -v ou="$online_update" 'BEGIN {
    printf "versus frame: online / classic %.3f, in the update %.3f\n", o / c, ou / cu }'
