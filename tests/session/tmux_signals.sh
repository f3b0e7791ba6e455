# A signal to pc98 in the terminal ends the session and gives the terminal
# back as it was (stty -a the same before and after), leaves no process of
# the session, and pc98 exits with 128 + the signal's number: SIGTERM and
# SIGHUP while a host program has the terminal, SIGTERM and SIGINT at the
# DOS prompt.
. "$(dirname "$0")/lib.sh"
SOCK="pc98-sig-$$"
tm() { tmux -S "$WORK/$SOCK" "$@"; }  # a socket of the test's own: no stale one of an old run in the way
trap 'tm kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
wait_file() {  # wait_file FILE: until it exists and is not empty (10 s)
    i=0
    while [ ! -s "$1" ]; do
        i=$((i + 1))
        [ $i -lt 100 ] || { tm capture-pane -p -t t >&2; fail "$1 never came"; }
        sleep 0.1
    done
}
wait_pane() {  # wait_pane TEXT
    i=0
    while ! tm capture-pane -p -t t | grep -qF -- "$1"; do
        i=$((i + 1))
        [ $i -lt 100 ] || { tm capture-pane -p -t t >&2; fail "the pane never showed '$1'"; }
        sleep 0.1
    done
}
# A host program that stays on the terminal until it is killed.
cat > "$WORK/c/hold.sh" <<EOS2
#!/bin/sh
echo \$\$ > "$WORK/hold.pid"
exec sleep 300
EOS2
chmod +x "$WORK/c/hold.sh"

round() {  # round SIGNAL WHERE(host|prompt) EXPECTED-EXIT
    rm -f "$WORK/before" "$WORK/after" "$WORK/rc" "$WORK/pc98.pid" "$WORK/hold.pid"
    tm kill-server 2>/dev/null || true
    SOCK="pc98-sig-$$-$1-$2"  # a server of its own: the last one may still be going away
    tm -f /dev/null new-session -d -x 100 -y 32 -s t \
      "cd '$WORK/c' && stty -a > '$WORK/before'; sh -c 'echo \$\$ > \"$WORK/pc98.pid\"; exec \"$PC98\" --display tty --clock real'; echo \$? > '$WORK/rc'; stty -a > '$WORK/after'; sleep 60"
    wait_file "$WORK/pc98.pid"
    pid=$(cat "$WORK/pc98.pid")
    wait_pane 'C:\>'
    if [ "$2" = host ]; then
        tm send-keys -t t 'sh hold.sh' Enter
        wait_file "$WORK/hold.pid"
        sleep 0.3
    fi
    kids=$(pgrep -P "$pid" | tr '\n' ' ')
    kill -"$1" "$pid"
    wait_file "$WORK/rc"
    wait_file "$WORK/after"
    [ "$(cat "$WORK/rc")" = "$3" ] || fail "SIG$1 ($2): pc98 exited with $(cat "$WORK/rc"), not $3"
    diff "$WORK/before" "$WORK/after" >&2 || fail "SIG$1 ($2): the terminal settings changed"
    sleep 0.2
    for p in $kids $( [ -s "$WORK/hold.pid" ] && cat "$WORK/hold.pid"); do
        kill -0 "$p" 2>/dev/null && fail "SIG$1 ($2): process $p ($(ps -o comm= -p "$p")) is left"
    done
    return 0
}
round TERM host 143
round HUP host 129
round TERM prompt 143
round INT prompt 130
echo ok
