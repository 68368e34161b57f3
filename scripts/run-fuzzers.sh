#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build briefly from its seeds, as many at a
# time as there are jobs: run-fuzzers.sh BUILD_DIR JOBS RUNS SECONDS.
# A target's new inputs go to BUILD_DIR/corpus/<target>; a target that fails
# prints its log and fails the whole run once the others have finished.
set -euo pipefail
build=$1 jobs=$2 runs=$3 seconds=$4
root=$(cd "$(dirname "$0")/.." && pwd)

run_one() {
    local f=$1 n
    n=$(basename "$f")
    mkdir -p "$build/corpus/$n"
    if LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp "$f" -runs="$runs" -max_total_time="$seconds" \
        -print_final_stats=0 -artifact_prefix="$build/$n-" "$build/corpus/$n" "$root/fuzz/corpus/$n" \
        2> "$build/$n.log"; then
        echo "== $n: $(grep -E '^Done' "$build/$n.log" || tail -n 1 "$build/$n.log")"
    else
        echo "== $n FAILED"
        cat "$build/$n.log"
        return 1
    fi
}
export -f run_one
export build runs seconds root

ls "$build"/fuzz/*Fuzz | xargs -P "$jobs" -I{} bash -c 'run_one {}'
