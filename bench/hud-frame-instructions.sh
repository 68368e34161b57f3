#!/bin/sh
# The cost of a steady frame of the classic game's HUD in instructions,
# beside the engine's own empty frame (bench/empty-frame-instructions.sh):
# the HUD frame program (bench/Game/App/HudFrame) starts a classic game
# after the splash, places three menu fruit buttons over the HUD and runs
# on with numbers that do not change. It runs headless under callgrind for
# two frame counts, both past its settle frame, and the difference
# divided by the difference in frames is one frame. The same two runs give
# the parts of a frame, each function with everything it calls: the frame
# step (RunTaskFrame), the UI's update pass, the score display, the
# countdown, the menu buttons, and the UI's draw.
#
# A run without callgrind over 600 frames and more past the settle frame
# counts the text layouts of the HUD: with the numbers unchanged there must
# be none.
#
# Usage: bench/hud-frame-instructions.sh [HudFrame binary] [ShellRenderGame binary]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/bench/bench/Game/App/HudFrame}
empty_game=${2:-$root/build/bench/bench/Render/ShellRenderGame}
short=${SHORT_FRAMES:-160}
long=${LONG_FRAMES:-220}
# The program settles about 140 frames in (the splash, the title menu, the
# start and the HUD's animate-in).
settle=160
steady=600

if [ ! -x "$program" ]; then
    echo "hud frame: no HUD frame program at $program" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The text layouts over the steady frames, from the program's own line.
ALSOFT_DRIVERS=null "$program" --headless --fixed-step --frames $((settle + steady)) --save "$work/save.count" \
    > "$work/log.count" 2>&1 || { cat "$work/log.count" >&2; exit 1; }
line=$(grep '^hud frame:' "$work/log.count" || true)
if [ -z "$line" ]; then
    cat "$work/log.count" >&2
    echo "hud frame: the program printed no count" >&2
    exit 1
fi
echo "$line"
case $line in
    "hud frame: 0 text layouts over"*) grep '^hud frame: screens' "$work/log.count" || true;;
    *) echo "hud frame: texts were laid out again while the numbers stood still" >&2; exit 1;;
esac

if ! command -v valgrind > /dev/null 2>&1; then
    echo "hud frame: valgrind is not installed (apt-get install valgrind)"
    exit 0
fi

# Instructions of one run of N frames in the main thread, where the game,
# its UI and (with no rasteriser threads) the driver's drawing run; the
# sound mixer's thread is left out: it mixes by the clock, not by frames,
# and a run under callgrind is slow by a varying amount. The run's profile
# stays for its parts.
instructions() {
    # One rasteriser thread, so the driver's share does not depend on the
    # machine, and no shader cache on disk, so both runs compile alike.
    ALSOFT_DRIVERS=null LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
        valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/out.$1" \
        "$program" --headless --fixed-step --frames "$1" --save "$work/save.$1" \
        > "$work/log.$1" 2>&1 || { cat "$work/log.$1" >&2; exit 1; }
    awk '/^(summary|totals):/ { print $2; exit }' "$work/out.$1-01"
}

# Instructions of one function of a run's profile, with everything it
# calls (0 when it never ran): the first line naming it.
inclusive() {
    callgrind_annotate --inclusive=yes --threshold=100 "$work/out.$1-01" 2>/dev/null |
        awk -v name=":$2" 'index($0, name) { gsub(",", "", $1); print $1; found = 1; exit }
            END { if (!found) print 0 }'
}

a=$(instructions "$short")
b=$(instructions "$long")
frames=$((long - short))
hud=$(( (b - a) / frames ))
echo "hud frame: $hud instructions per frame in the main thread (update and render)"
for part in "RunTaskFrame(" "KestUI::UIManager::Update(" "ScoreTask::Update(" "TimerTask::Update(" \
        "ComponentKVMenuButton::Update(" "KestUI::UIManager::DrawLayer("; do
    pa=$(inclusive "$short" "$part")
    pb=$(inclusive "$long" "$part")
    echo "hud frame:   $(( (pb - pa) / frames )) in ${part%(}"
done

if [ -x "$empty_game" ]; then
    empty=$(SHORT_FRAMES=20 LONG_FRAMES=120 "$root/bench/empty-frame-instructions.sh" "$empty_game" |
        awk '/instructions per frame/ { print $3 }')
    if [ -n "$empty" ] && [ "$empty" -gt 0 ]; then
        echo "hud frame: the engine's empty frame $empty instructions; the HUD frame is $(awk \
            "BEGIN { printf \"%.1f\", $hud / $empty }") times it"
    fi
fi
