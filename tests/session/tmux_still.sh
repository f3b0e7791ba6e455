# The terminal front end after a still stretch: a program that changes the
# screen without waiting for input, after seconds of nothing, has the
# change shown while it runs on; a key typed after seconds at the prompt is
# answered; a resize after a still stretch is taken.
. "$(dirname "$0")/lib.sh"
SOCK="pc98-test-$$"
tm() { tmux -S "$WORK/$SOCK" "$@"; }  # a socket of the test's own: no stale one of an old run in the way
trap 'tm kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
tm -f /dev/null new-session -d -x 100 -y 32 -s t \
  "cd '$WORK/c' && LANG=C.UTF-8 '$PC98' --display tty --clock real --drive T='$TDRIVE' --env 'PATH=T:\\'; echo \"EXITED-\$?\"; sleep 60"

wait_for() {  # wait_for TEXT [TENTHS]: until the pane shows it (default 10 s)
    i=0
    while ! tm capture-pane -p -t t | grep -qF -- "$1"; do
        i=$((i + 1))
        [ $i -lt "${2:-100}" ] || { tm capture-pane -p -t t >&2; fail "the pane never showed '$1'"; }
        sleep 0.1
    done
}

wait_for 'C:\>'
# LATE changes the screen after 3 still seconds and runs 12 more: the
# change shows while it runs (long before it ends).
tm send-keys -t t 'LATE 3 12 late-text-shown' Enter
wait_for 'late-text-shown' 110
tm capture-pane -p -t t | grep -q '^ *C:\\>$' && fail "LATE ended before its change showed"
i=0
while ! tm capture-pane -p -t t | grep -q '^ *C:\\>$'; do
    i=$((i + 1)); [ $i -lt 200 ] || { tm capture-pane -p -t t >&2; fail "no prompt after LATE"; }; sleep 0.1
done
tm send-keys -t t 'CLS' Enter
i=0
while tm capture-pane -p -t t | grep -qF 'late-text-shown'; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "CLS did not clear the screen"; sleep 0.1
done
# Seconds at the prompt, then a key.
sleep 3
tm send-keys -t t 'ECHO after-still' Enter
wait_for 'after-still'
# Seconds more, then the terminal grows: the picture is placed anew (the
# prompt still shown) and keys still reach the session.
sleep 3
tm resize-window -t t -x 120 -y 40
sleep 0.5
tm send-keys -t t 'ECHO after-resize' Enter
wait_for 'after-resize'
tm send-keys -t t 'EXIT' Enter
wait_for 'EXITED-0'
echo ok
