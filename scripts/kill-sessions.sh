#!/bin/sh
# Kills real menu sessions at random moments and checks what is left:
#   scripts/kill-sessions.sh [ROUNDS] [PC98]
# Each round starts a headless session on a menu drive whose entries run a
# host program, lets it cycle through hand-offs, and after a random delay
# kills one process of the session at random (the launcher, COMMAND.COM,
# PELMO.EXE, or whatever child runs then), with SIGKILL or SIGTERM. It then
# checks the batch file (there, and starting with the two lines that run the
# menu) and starts the next session, which must bring the menu up and quit.
# One more round kills PELMO exactly between the two renames of its commit,
# and two more kill PELMO at the menu after an entry ran (SIGKILL, SIGTERM):
# the entry's commands must not run a second time. Prints the figures;
# exits 1 when a file was lost, a next start failed or a command ran that
# was not chosen.
set -eu
ROUNDS=${1:-300}
PC98=${2:-${PC98:-$(cd "$(dirname "$0")/.." && pwd)/build/pc98}}
PC98=$(cd "$(dirname "$PC98")" && pwd)/$(basename "$PC98")
DOS=$(dirname "$PC98")/dos
W=$(mktemp -d "${TMPDIR:-/tmp}/pc98-kill-XXXXXX")
W=$(cd "$W" && pwd -P)
trap '[ -n "${KILL_KEEP:-}" ] || rm -rf "$W"' EXIT
export XDG_DATA_HOME="$W/data"
C=$W/c
mkdir -p "$C/MENU" "$C/TMP"
ln -s "$DOS/PELMO.EXE" "$C/MENU/PELMO.EXE"
dosfile() { f=$1; shift; : > "$f"; for l in "$@"; do printf '%s\r\n' "$l" >> "$f"; done; }
dosfile "$C/MENU.BAT" "@echo off" "PELMO.EXE"
dosfile "$C/MENU/PELMO.cfg" "bat_file:C:\\MENU.BAT" "menu_dat:C:\\MENU\\MENU.DAT" \
  "func_dat:C:\\MENU\\FKEY.DAT" "cale_dat:C:\\MENU\\CALE.DAT" "menu_mem:C:\\MENU\\MENU.MEM" \
  "1menu_no:2" "shutter_:SHUTTER" "30exedat:C:\\MENU\\30EXE.DAT"
dosfile "$C/MENU/MENU.DAT" "TITLE CN one" "SUBMENU WT host" "sleep 0.01" "ECHO after" \
  "SUBMENU WT dos" "ECHO dos entry" "ECHO ran>>C:\\RUNS.TXT" "TITLE CN end" "SUBMENU WT end"
dosfile "$C/MENU/FKEY.DAT" "FUNC01 ONE" "ECHO F1" "FUNC"

# A script that runs entries over and over (until it is killed).
CYCLE=$W/cycle
: > "$CYCLE"
i=0
while [ $i -lt 200 ]; do
    printf 'wait idle\nkey RETURN\nwait idle\nkey RETURN\n' >> "$CYCLE"
    printf 'wait idle\nkey RETURN\nwait idle\nkey DOWN RETURN\n' >> "$CYCLE"
    i=$((i + 1))
done
printf 'wait idle\nexpect page 1/1\nkey ESC\nwait idle\nkey Y\nwait exit\nexpect-exit 0\n' > "$W/next"

session() {
    exec "$PC98" --display none --drive C="$C" --env 'TMP=C:\TMP' --env 'PATH=C:\MENU' "$@" -- 'C:\MENU.BAT'
}
# The session's processes below the launcher $1, one a line.
tree() {
    for p in $(pgrep -P "$1" 2>/dev/null || true); do echo "$p"; tree "$p"; done
}
rand() { od -An -N2 -tu2 /dev/urandom | tr -d ' '; }
batch_ok() {
    [ -f "$C/MENU.BAT" ] && [ "$(head -c 22 "$C/MENU.BAT" | od -An -c | tr -s ' ')" = "$(printf '@echo off\r\nPELMO.EXE\r\n' | od -An -c | tr -s ' ')" ]
}

kills=0 lost=0 started=0 failed=0 stale=0
count() {  # the checks after one kill
    kills=$((kills + 1))
    if ! batch_ok; then
        lost=$((lost + 1))
        echo "round $kills: batch file lost or damaged: $(ls "$C")" >&2
        dosfile "$C/MENU.BAT" "@echo off" "PELMO.EXE"
    fi
    if (session --script "$W/next" --timeout 20 > "$W/next.out" 2>&1); then
        started=$((started + 1))
    else
        failed=$((failed + 1))
        echo "round $kills: the next start failed:" >&2
        head -3 "$W/next.out" >&2
    fi
}

r=0
while [ $r -lt "$ROUNDS" ]; do
    r=$((r + 1))
    session --script "$CYCLE" --timeout 600 > /dev/null 2>&1 &
    pc=$!
    sleep "0.$(printf '%03d' $(( $(rand) % 700 + 50 )))"
    set -- $pc $(tree $pc)
    n=$(( $(rand) % $# + 1 ))
    eval victim=\${$n}
    sig=KILL
    [ $(( $(rand) % 3 )) -eq 0 ] && sig=TERM
    name=$(ps -o comm= -p "$victim" 2>/dev/null || echo gone)
    kill -$sig "$victim" 2>/dev/null || true
    [ -n "${KILL_TRACE:-}" ] && echo "$(date +%s.%N) round $r: $sig to $name" >&2
    # What was not killed is ended now (the launcher takes its children).
    sleep 0.05
    kill -TERM $pc 2>/dev/null || true
    wait $pc 2>/dev/null || true
    [ -n "${KILL_TRACE:-}" ] && echo "$(date +%s.%N) ended" >&2
    count
    [ -n "${KILL_TRACE:-}" ] && echo "$(date +%s.%N) next start done" >&2
done

# The moment between the commit's two renames, hit on purpose.
[ -n "${KILL_TRACE:-}" ] && echo "$(date +%s.%N) the rename round" >&2
printf 'wait idle\nkey RETURN\nwait idle\nkey RETURN\nwait exit\n' > "$W/one"
(PC98_FAULT='rename:MENU.BAT:kill' session --script "$W/one" --timeout 20 > "$W/rename.out" 2>&1) || true
count

# PELMO killed at the menu after an entry was handed off and ran: the
# entry's commands are still in the batch file after the PELMO.EXE line,
# and none of them may run again. The script shows when the menu is back.
pelmo_of() {  # the PELMO.EXE of the session $1, if one runs
    for p in $(tree "$1"); do
        [ "$(ps -o comm= -p "$p" 2>/dev/null)" = PELMO.EXE ] && { echo "$p"; return; }
    done
}
for sig in KILL TERM; do
    rm -f "$C/RUNS.TXT" "$W/up.txt"
    printf 'wait idle\nkey RETURN\nwait idle\nkey DOWN RETURN\nwait idle\nwait text page 1/1\nwait idle\nscreen %s\nwait exit\n' \
        "$W/up.txt" > "$W/stale"
    session --script "$W/stale" --timeout 20 > "$W/stale.out" 2>&1 &
    pc=$!
    victim="" t=0
    while [ $t -lt 200 ]; do
        if [ -f "$W/up.txt" ] && [ -f "$C/RUNS.TXT" ]; then victim=$(pelmo_of $pc); [ -n "$victim" ] && break; fi
        sleep 0.05
        t=$((t + 1))
    done
    if [ -z "$victim" ]; then
        echo "stale round $sig: the menu did not come back after the entry" >&2
        failed=$((failed + 1))
    else
        kill -$sig "$victim" 2>/dev/null || true
    fi
    wait $pc 2>/dev/null || true
    runs=$(cat "$C/RUNS.TXT" 2>/dev/null | grep -c ran) || true
    if [ "$runs" != 1 ]; then
        stale=$((stale + 1))
        echo "stale round $sig: the entry ran $runs times, chosen once" >&2
    fi
    count
done
echo "kills: $kills, batch files lost: $lost, next starts that worked: $started, failed: $failed, unchosen runs: $stale"
[ $lost -eq 0 ] && [ $failed -eq 0 ] && [ $stale -eq 0 ]
