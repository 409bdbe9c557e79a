#!/usr/bin/env bash
# Runs every libFuzzer target of a `fuzz` preset build for a while, a few at
# once, each on a scratch copy of its corpus (fuzz/corpus/<target>/), and
# prints a table of the runs at the end (also written to <out>/summary.txt).
#
#   tools/fuzz_all.sh [target...]          # no name: every fuzz_* program
#
# Environment (defaults in brackets):
#   FUZZ_BIN   folder of the fuzz_* programs [build/fuzz]; copy them elsewhere
#              first when the tree is rebuilt while the runs go on
#   FUZZ_OUT   output folder [/tmp/fz]
#   FUZZ_TIME  seconds a target [300]
#   FUZZ_JOBS  targets at once [4]
#   FUZZ_CPUS  cores the runs may use (taskset list) [4-7]
#   FUZZ_NICE  niceness [10]
#   FUZZ_FORK  1: libFuzzer's fork mode, which goes on past a crash, an
#              out-of-memory or a timeout [1]; 0: one process a target, which
#              stops at the first finding but sets up only once (targets whose
#              set-up is long run only a few inputs a second in fork mode)
#
# For each target:
#   <out>/<target>/corpus/  the scratch corpus: the tree's corpus copied in,
#                           plus what the run finds (copy the useful ones back)
#   <out>/<target>/         crash-*, leak-*, oom-*, timeout-* findings
#   <out>/<target>.log      libFuzzer's output
# `tools/fuzz_all.sh --summary` prints the table of an earlier run again.
set -uo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${FUZZ_BIN:-$ROOT/build/fuzz}
OUT=${FUZZ_OUT:-/tmp/fz}
TIME=${FUZZ_TIME:-300}
JOBS=${FUZZ_JOBS:-4}
CPUS=${FUZZ_CPUS:-4-7}
NICE=${FUZZ_NICE:-10}
FORK=${FUZZ_FORK:-1}

# One target: scratch corpus, the run, and its line of the table.
run_one()
{
    local t=$1
    local dir=$OUT/$t
    rm -rf "$dir"
    mkdir -p "$dir/corpus"
    if [ -d "$ROOT/fuzz/corpus/$t" ]; then
        cp -r "$ROOT/fuzz/corpus/$t/." "$dir/corpus/"
    fi
    ls -1 "$dir/corpus" | wc -l >"$dir/start_count"
    local fork_options=()
    if [ "$FORK" = 1 ]; then
        fork_options=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
    fi
    # The watchdog only stops a run that outlives its time by far (a hang
    # of libFuzzer's parent); findings inside a run are libFuzzer's.
    SALVORIN_HEADLESS=1 \
        ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
        LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tools/lsan.supp} \
        timeout -k 30 $((TIME + 300)) \
        taskset -c "$CPUS" nice -n "$NICE" "$BIN/fuzz_$t" "$dir/corpus" \
        "${fork_options[@]}" -timeout=20 \
        -max_total_time="$TIME" -rss_limit_mb=2048 -artifact_prefix="$dir/" \
        >"$OUT/$t.log" 2>&1
    echo $? >"$dir/rc"
}

# One line of the table from a finished run's files.
summary_line()
{
    local t=$1
    local dir=$OUT/$t log=$OUT/$t.log
    local last execs= runs secs start now findings rc
    last=$(grep -E '^#[0-9]+: cov:' "$log" 2>/dev/null | tail -1)
    if [ -n "$last" ]; then
        runs=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$last")
        # Fork mode's exec/s is the last job's; the run's own rate is runs / time.
        secs=$(sed -nE 's/.* time: ([0-9]+)s.*/\1/p' <<<"$last")
        [ -n "$runs" ] && [ "${secs:-0}" -gt 0 ] && execs=$((runs / secs))
    else
        # One process: its status lines ("#<runs> <event> ... exec/s: <n>").
        last=$(grep -E '^#[0-9]+[[:space:]]' "$log" 2>/dev/null | tail -1)
        runs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$last")
        execs=$(sed -nE 's/.*exec\/s: ([0-9]+).*/\1/p' <<<"$last")
    fi
    start=$(cat "$dir/start_count" 2>/dev/null || echo 0)
    now=$(ls -1 "$dir/corpus" 2>/dev/null | wc -l)
    findings=$(find "$dir" -maxdepth 1 -type f \
        \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' -o -name 'timeout-*' \) | wc -l)
    rc=$(cat "$dir/rc" 2>/dev/null || echo '?')
    printf '%-24s %8s %10s %6s %8s %3s\n' "$t" "${execs:--}" "${runs:--}" \
        "$((now - start))" "$findings" "$rc"
}

targets()
{
    if [ $# -gt 0 ]; then
        printf '%s\n' "$@"
    else
        find "$BIN" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x -printf '%f\n' |
            sed 's/^fuzz_//' | sort
    fi
}

print_summary()
{
    printf '%-24s %8s %10s %6s %8s %3s\n' target exec/s runs new findings rc
    local t
    for t in "$@"; do
        summary_line "$t"
    done
}

if [ "${1:-}" = "--summary" ]; then
    shift
    mapfile -t names < <(cd "$OUT" && ls -1 *.log 2>/dev/null | sed 's/\.log$//')
    [ $# -gt 0 ] && names=("$@")
    print_summary "${names[@]}"
    exit 0
fi

mapfile -t names < <(targets "$@")
if [ ${#names[@]} -eq 0 ]; then
    echo "no fuzz_* programs in $BIN (build the fuzz preset first)" >&2
    exit 1
fi
mkdir -p "$OUT"
export -f run_one
export ROOT BIN OUT TIME CPUS NICE
echo "$(date -u +%H:%M:%S) ${#names[@]} targets, $TIME s each, $JOBS at once, cores $CPUS"
printf '%s\n' "${names[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$1"; echo "$(date -u +%H:%M:%S) done $1"' _ {}
print_summary "${names[@]}" | tee "$OUT/summary.txt"
