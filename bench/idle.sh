#!/bin/sh
# Idle costs of a session, measured over 10 seconds each:
#  1. a headless session idle at the prompt (real clock): CPU of all its
#     processes, target under 1 % of one core;
#  2. the terminal front end (under tmux) idle at the prompt: CPU, under 1 %;
#  3. the terminal front end while a program keeps a clock field up to date
#     (CLOCKFLD.EXE of the session tests, the only change on the screen):
#     bytes written to the terminal, target under 2 KB per second;
#  4. the same for the demo menu, whose clocks are all that changes (when
#     PELMO.EXE is built): bytes per second (target under 2 KB), and its CPU
#     for information.
# Usage: bench/idle.sh [BUILD-DIR]   (default: build). Exits 1 when a target
# is missed.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
PC98=$(cd "$BUILD" && pwd)/pc98
TDRIVE=$(cd "$BUILD" && pwd)/tests/session/drive
SECONDS_MEASURED=10
[ -x "$PC98" ] || { echo "no launcher at $PC98 (build first)" >&2; exit 2; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pc98-bench-XXXXXX")
SOCK="pc98-bench-$$"
cleanup() { tmux -L "$SOCK" kill-server 2>/dev/null || true; [ -n "${bgpid:-}" ] && kill "$bgpid" 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
. bench/cpu.sh
status=0


# measure_cpu LABEL PID [info]: percent of one core over the measured
# seconds (with "info" reported, not held to the target).
measure_cpu() {
    pct=$(cpu_over "$2")
    ok=$(awk -v p="$pct" 'BEGIN { print (p < 1.0) ? "ok" : "OVER" }')
    if [ "${3:-}" = info ]; then
        echo "$1: ${pct} % of one core over ${SECONDS_MEASURED} s"
        return
    fi
    echo "$1: ${pct} % of one core over ${SECONDS_MEASURED} s (target < 1 %) $ok"
    [ "$ok" = ok ] || status=1
}

mkdir -p "$WORK/c"

# 1. Headless, idle at the prompt.
"$PC98" --display none --clock real --drive C="$WORK/c" < /dev/null > /dev/null 2>&1 &
bgpid=$!
sleep 1
measure_cpu "headless session idle at the prompt" "$bgpid"
kill "$bgpid" 2>/dev/null || true
wait "$bgpid" 2>/dev/null || true
bgpid=

if ! command -v tmux > /dev/null 2>&1; then
    echo "tmux missing: terminal front end not measured"
    exit $status
fi
tm() { tmux -L "$SOCK" "$@"; }
pane_pid() { tm display-message -p -t b '#{pane_pid}'; }

# 2. Terminal front end, idle at the prompt.
tm -f /dev/null new-session -d -x 100 -y 30 -s b "LANG=C.UTF-8 '$PC98' --display tty --drive C='$WORK/c'"
sleep 1.5
measure_cpu "terminal front end idle at the prompt" "$(pane_pid)"
tm kill-server 2>/dev/null || true
sleep 0.3

# 3. Terminal front end, a clock field changing every second.
tm -f /dev/null new-session -d -x 100 -y 30 -s b \
  "LANG=C.UTF-8 '$PC98' --display tty --drive C='$WORK/c' --drive T='$TDRIVE' -- T:\\CLOCKFLD.EXE"
sleep 1.5
: > "$WORK/tty.out"
tm pipe-pane -o -t b "cat >> '$WORK/tty.out'"
sleep "$SECONDS_MEASURED"
tm pipe-pane -t b
bytes=$(wc -c < "$WORK/tty.out")
rate=$(awk -v b="$bytes" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.0f", b / s }')
ok=$(awk -v r="$rate" 'BEGIN { print (r < 2048) ? "ok" : "OVER" }')
echo "terminal output while a clock field changes: $rate bytes/s (target < 2048) $ok"
[ "$ok" = ok ] || status=1
tm kill-server 2>/dev/null || true
sleep 0.3

# 4. The demo menu in the terminal: its clocks (the analog clock's hands and
#    the digital time) are all that changes.
if [ -x "$BUILD/dos/PELMO.EXE" ]; then
    tm -f /dev/null new-session -d -x 100 -y 30 -s b \
      "XDG_DATA_HOME='$WORK/data' LANG=C.UTF-8 '$PC98' demo --display tty"
    sleep 3
    : > "$WORK/menu.out"
    tm pipe-pane -o -t b "cat >> '$WORK/menu.out'"
    measure_cpu "the demo menu in the terminal front end" "$(pane_pid)" info
    tm pipe-pane -t b
    bytes=$(wc -c < "$WORK/menu.out")
    rate=$(awk -v b="$bytes" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.0f", b / s }')
    ok=$(awk -v r="$rate" 'BEGIN { print (r < 2048) ? "ok" : "OVER" }')
    echo "terminal output of the demo menu (clocks running): $rate bytes/s (target < 2048) $ok"
    [ "$ok" = ok ] || status=1
fi
exit $status
