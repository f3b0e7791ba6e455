# ELIS under the terminal front end when the session ends while the editor
# has the terminal: the terminal closed (every process on it gets SIGHUP) or
# SIGTERM to pc98. What the editor had saved in its copy comes back into the
# file as Shift-JIS with CR LF, and the message about it is shown after the
# session (its standard error).
. "$(dirname "$0")/lib.sh"
SOCK="pc98-elis-$$"
tm() { tmux -S "$WORK/$SOCK" "$@"; }  # a socket of the test's own: no stale one of an old run in the way
trap 'tm kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
elis_drive 詳しく
# The editor saves its change, says so and stays until its hang-up or TERM.
edit_and_stay "$WORK/ed.sh" 詳しく
wait_file() {  # wait_file FILE WHAT: until it exists (10 s)
    i=0
    while [ ! -e "$1" ]; do
        i=$((i + 1)); [ $i -lt 200 ] || fail "$2"; sleep 0.05
    done
}

round() {  # round HOW(close|TERM)
    cp -p "$WORK/orig" "$M"
    rm -f "$WORK/saved" "$WORK/ended" "$WORK/pc98.pid" "$WORK/err"
    SOCK="pc98-elis-$$-$1"
    tm -f /dev/null new-session -d -x 100 -y 32 -s t \
      "cd '$WORK/c' && VISUAL='$WORK/ed.sh' LC_ALL=C.UTF-8 TMPDIR='$WORK/tmp' sh -c 'echo \$\$ > \"$WORK/pc98.pid\"; exec \"$PC98\" --display tty --clock real --drive C=\"$WORK/d\" -- \"ELIS C:\\MENU\\MENU.DAT+2\"' 2> '$WORK/err'; sleep 60"
    wait_file "$WORK/saved" "$1: the editor did not save ($(tm capture-pane -p -t t 2>&1))"
    pid=$(cat "$WORK/pc98.pid")
    t0=$(date +%s%N)
    if [ "$1" = close ]; then tm kill-server; else kill -TERM "$pid"; fi
    i=0
    while kill -0 "$pid" 2>/dev/null; do
        i=$((i + 1)); [ $i -lt 200 ] || fail "$1: pc98 did not end"; sleep 0.05
    done
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    cmp -s "$M" "$WORK/want" || fail "$1: the saved edit is not in the file: $(iconv -f CP932 -t UTF-8 "$M" | sed -n 2p) ($(cat "$WORK/err"))"
    [ -s "$WORK/ended" ] || fail "$1: the editor got no signal"
    grep -q 'what the editor had saved is written' "$WORK/err" || fail "$1: no word of the edit after the session: $(cat "$WORK/err")"
    [ -z "$(ls -A "$WORK/tmp")" ] || fail "$1: left in the temporary directory: $(ls -A "$WORK/tmp")"
    echo "$1: ended in $ms ms"
    tm kill-server 2>/dev/null || true
}
round close
round TERM
echo ok
