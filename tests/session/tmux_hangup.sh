# The session's end under the terminal front end, with ELIS's editor on the
# terminal:
#  - keys: pc98 is killed (SIGKILL) and the shell takes the terminal back
#    while ELIS still waits for its editor; a key typed then cannot be read
#    by ELIS any more (EIO), and ELIS must not spin on it: it uses next to
#    no CPU time until the editor ends.
#  - close: the terminal is closed (every process on it gets SIGHUP, the
#    interpreter dies of it at once) and the editor takes over a second to end;
#    ELIS still gets the time to write back what the editor had saved.
#  - prompt: the terminal is closed at the bare DOS prompt; pc98 ends (the
#    time it takes is printed: its parent here ignores SIGHUP and notes it).
. "$(dirname "$0")/lib.sh"
SOCK="pc98-hup-$$"
tm() { tmux -S "$WORK/$SOCK" "$@"; }  # a socket of the test's own: no stale one of an old run in the way
trap 'tm kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
elis_drive 長く
# The editor saves its change, says so and stays; on HUP or TERM it notes
# the signal and takes 1.2 s to end.
edit_and_stay "$WORK/ed.sh" 長く 1.2
wait_for() {  # wait_for TEST-ARGS... -- WHAT: until the test holds (10 s)
    i=0
    while ! eval "$1"; do
        i=$((i + 1)); [ $i -lt 200 ] || fail "$2"; sleep 0.05
    done
}
gone() { [ ! -e "/proc/$1" ] || [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ]; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }

start_elis() {  # start_elis NAME: pc98 with ELIS editing MENU.DAT, in a shell with job control
    cp -p "$WORK/orig" "$M"
    rm -f "$WORK/saved" "$WORK/ended" "$WORK/pc98.pid" "$WORK/err"
    SOCK="pc98-hup-$$-$1"
    tm -f /dev/null new-session -d -x 100 -y 32 -s t \
      "set -m; cd '$WORK/c' && VISUAL='$WORK/ed.sh' LC_ALL=C.UTF-8 TMPDIR='$WORK/tmp' sh -c 'echo \$\$ > \"$WORK/pc98.pid\"; exec \"$PC98\" --display tty --clock real --drive C=\"$WORK/d\" -- \"ELIS C:\\MENU\\MENU.DAT+2\"' 2> '$WORK/err'; sleep 60"
    wait_for '[ -e "$WORK/saved" ]' "$1: the editor did not save ($(tm capture-pane -p -t t 2>&1))"
    pid=$(cat "$WORK/pc98.pid")
    elis=$(pgrep -x ELIS.EXE -s "$(cut -d' ' -f6 "/proc/$pid/stat")" | head -1)
    [ -n "$elis" ] || fail "$1: no ELIS under pc98"
}

# keys
start_elis keys
kill -KILL "$pid"
wait_for '[ -s "$WORK/ended" ]' "keys: the editor got no signal after pc98's SIGKILL"
tm send-keys -t t x
t0=$(ticks "$elis")
sleep 0.6
t1=$(ticks "$elis")
gone "$elis" && fail "keys: ELIS ended before its editor"
[ $((t1 - t0)) -lt 15 ] || fail "keys: ELIS used $((t1 - t0)) clock ticks in 0.6 s while it waited for its editor"
wait_for 'gone "$elis"' "keys: ELIS did not end"
cmp -s "$M" "$WORK/want" || fail "keys: the saved edit is not in the file"
echo "keys: ELIS used $((t1 - t0)) clock ticks in 0.6 s"
tm kill-server 2>/dev/null || true
rm -rf "$WORK/tmp"/pc98-*  # the killed launcher's own directory

# close
start_elis close
tm kill-server
wait_for 'gone "$pid"' "close: pc98 did not end"
cmp -s "$M" "$WORK/want" || fail "close: the saved edit is not in the file: $(iconv -f CP932 -t UTF-8 "$M" | sed -n 2p) ($(cat "$WORK/err"))"
grep -q 'what the editor had saved is written' "$WORK/err" || fail "close: no word of the edit after the session: $(cat "$WORK/err")"
[ -z "$(ls -A "$WORK/tmp")" ] || fail "close: left in the temporary directory: $(ls -A "$WORK/tmp")"

# prompt
rm -f "$WORK/pc98.pid" "$WORK/t1"
SOCK="pc98-hup-$$-prompt"
tm -f /dev/null new-session -d -x 100 -y 32 -s t \
  "trap '' HUP; cd '$WORK/c' && sh -c 'echo \$\$ > \"$WORK/pc98.pid\"; exec \"$PC98\" --display tty --clock real'; date +%s%N > '$WORK/t1'; sleep 60"
wait_for '[ -s "$WORK/pc98.pid" ] && tm capture-pane -p -t t | grep -qF "C:\\>"' "prompt: no DOS prompt"
pid=$(cat "$WORK/pc98.pid")
t0=$(date +%s%N)
tm kill-server
wait_for '[ -s "$WORK/t1" ]' "prompt: pc98 did not end"
echo "prompt: pc98 ended $(( ($(cat "$WORK/t1") - t0) / 1000000 )) ms after the terminal closed"
echo ok
