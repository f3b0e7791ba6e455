#!/bin/sh
# The menu's speed, measured and printed with its targets:
#  1. PELMO's start-up to the settled main screen (a generated menu of 20
#     items x 10 entries, 30 function keys), whole process, headless:
#     target under 10 ms per run.                       [BM_pelmo_startup]
#  2. The full cycle: RETURN on an entry whose command is the host's `true`,
#     until the menu is settled again with the item highlighted: under
#     100 ms.                                            [BM_menu_cycle]
#     (For comparison: any DOS program's start and end.  [BM_program_start])
#  3. Idle at the demo's main menu with the clock running (real clock), over
#     10 s: CPU of all the session's processes, headless and in the terminal
#     front end (under tmux): under 1 % of one core; and the bytes the
#     terminal front end writes: under 2 KB/s.
# Usage: bench/run.sh [BUILD-DIR]   (default: build). Prints one line per
# figure; exits 1 when a target is missed, 2 when something could not run.
set -eu
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)
PC98=$BUILD/pc98
BENCH=$BUILD/bench/benchmarks
SECONDS_MEASURED=10
[ -x "$PC98" ] && [ -x "$BENCH" ] && [ -x "$BUILD/dos/PELMO.EXE" ] ||
    { echo "build first: $PC98, $BENCH and $BUILD/dos/PELMO.EXE are needed" >&2; exit 2; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pc98-bench-XXXXXX")
SOCK="pc98-bench-$$"
bgpid=
cleanup() {
    tmux -L "$SOCK" kill-server 2>/dev/null || true
    if [ -n "$bgpid" ]; then kill "$bgpid" 2>/dev/null || true; wait "$bgpid" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT
status=0
# report TEXT VALUE LIMIT: prints TEXT with "ok" when VALUE < LIMIT, else
# with "OVER" (and the exit status becomes 1).
report() {
    if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v < l) }'; then echo "$1 ok"; else status=1; echo "$1 OVER"; fi
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

# 1 and 2: the benchmarks (Google Benchmark), mean of three repetitions.
"$BENCH" --benchmark_filter='BM_pelmo_startup|BM_menu_cycle|BM_program_start' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv > "$WORK/bench.csv" 2> "$WORK/bench.err" ||
    { cat "$WORK/bench.err" >&2; echo "the benchmarks failed" >&2; exit 2; }
if grep -q 'error_occurred\|ERROR' "$WORK/bench.err"; then cat "$WORK/bench.err" >&2; fi
figure() {  # figure NAME: the mean real time in ms, and the pelmo_cpu_ms counter when there is one
    awk -F, -v n="\"$1/iterations" '
        NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i }
        index($1, n) == 1 && $1 ~ /_mean"$/ {
            if ($(col["error_occurred"]) == "true") { print "error"; exit }
            c = ("\"pelmo_cpu_ms\"" in col) ? $(col["\"pelmo_cpu_ms\""]) : ""
            printf "%.2f %s\n", $(col["real_time"]), c
        }' "$WORK/bench.csv"
}
set -- $(figure BM_pelmo_startup)
[ "${1:-error}" != error ] || { cat "$WORK/bench.err" >&2; echo "BM_pelmo_startup did not run" >&2; exit 2; }
report "PELMO start-up to the settled main screen (20x10 menu, 30 keys): $1 ms per run (target < 10 ms)" "$1" 10
[ -n "${2:-}" ] && echo "  PELMO's CPU time per run (start-up and quit): $(printf '%.2f' "$2") ms"
set -- $(figure BM_program_start)
[ "${1:-error}" != error ] && echo "  for comparison, a DOS program that does nothing, start to end: $1 ms"
set -- $(figure BM_menu_cycle)
[ "${1:-error}" != error ] || { cat "$WORK/bench.err" >&2; echo "BM_menu_cycle did not run" >&2; exit 2; }
report "full cycle, RETURN on a 'true' entry to the settled menu: $1 ms (target < 100 ms)" "$1" 100

# 3. Idle at the main menu.
. bench/cpu.sh
# The menu is settled once its clock has been running a while.
SETTLE=3

XDG_DATA_HOME="$WORK/headless" "$PC98" demo --display none --clock real < /dev/null > /dev/null 2>&1 &
bgpid=$!
sleep "$SETTLE"
kill -0 "$bgpid" 2>/dev/null || { echo "the headless demo session ended early" >&2; exit 2; }
pct=$(cpu_over "$bgpid")
report "idle at the main menu, headless (real clock): $pct % of one core over $SECONDS_MEASURED s (target < 1 %)" "$pct" 1
kill "$bgpid" 2>/dev/null || true
wait "$bgpid" 2>/dev/null || true
bgpid=

if ! command -v tmux > /dev/null 2>&1; then
    echo "tmux is missing: the terminal front end is not measured"
    exit $status
fi
tm() { tmux -L "$SOCK" "$@"; }
tm -f /dev/null new-session -d -x 100 -y 30 -s b \
  "XDG_DATA_HOME='$WORK/tty' LANG=C.UTF-8 '$PC98' demo --display tty"
sleep "$SETTLE"
pane=$(tm display-message -p -t b '#{pane_pid}')
: > "$WORK/tty.out"
tm pipe-pane -o -t b "cat >> '$WORK/tty.out'"
pct=$(cpu_over "$pane")
tm pipe-pane -t b
bytes=$(wc -c < "$WORK/tty.out")
rate=$(awk -v b="$bytes" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.0f", b / s }')
report "idle at the main menu, terminal front end: $pct % of one core over $SECONDS_MEASURED s (target < 1 %)" "$pct" 1
report "  the terminal front end writes $rate bytes/s then (target < 2048)" "$rate" 2048
exit $status
