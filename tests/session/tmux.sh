# The terminal front end under tmux: the prompt comes up, typed text reaches
# it, the screen is read with capture-pane, and after EXIT the terminal is
# as it was (cooked mode with echo, the normal screen back).
. "$(dirname "$0")/lib.sh"
SOCK="pc98-test-$$"
tm() { tmux -S "$WORK/$SOCK" "$@"; }  # a socket of the test's own: no stale one of an old run in the way
trap 'tm kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
stty_file="$WORK/stty"
# An "editor" that shows it has the terminal, in cooked mode, and reads a line from it.
cat > "$WORK/ed.sh" <<EOS
#!/bin/sh
echo "EDITOR-ON-TTY \$*"
stty -a | grep -Eq '(^| )icanon( |\$)' && echo "EDITOR-COOKED"
read line
echo "\$line" > "$WORK/editor-read"
EOS
chmod +x "$WORK/ed.sh"
tm -f /dev/null new-session -d -x 100 -y 32 -s t \
  "cd '$WORK/c' && VISUAL='$WORK/ed.sh' LANG=C.UTF-8 '$PC98' --display tty --clock real; echo \"EXITED-\$?\"; stty -a > '$stty_file'; sleep 60"

wait_for() {  # wait_for TEXT: until the pane shows it (10 s)
    i=0
    while ! tm capture-pane -p -t t | grep -qF -- "$1"; do
        i=$((i + 1))
        [ $i -lt 100 ] || { tm capture-pane -p -t t >&2; fail "the pane never showed '$1'"; }
        sleep 0.1
    done
}

wait_for_both() {  # wait_for_both TEXT1 TEXT2: until the pane shows both (10 s)
    i=0
    while :; do
        tm capture-pane -p -t t > "$WORK/pane"
        grep -qF -- "$1" "$WORK/pane" && grep -qF -- "$2" "$WORK/pane" && break
        i=$((i + 1))
        [ $i -lt 100 ] || { cat "$WORK/pane" >&2; fail "the pane never showed '$1' with '$2'"; }
        sleep 0.1
    done
}

wait_for 'C:\>'
tm send-keys -t t 'ECHO hello-tty' Enter
wait_for 'hello-tty'
tm capture-pane -p -t t > "$WORK/pane"
grep -q '^ *C:\\>ECHO hello-tty' "$WORK/pane" || { cat "$WORK/pane" >&2; fail "typed line not at the prompt"; }
# A host program gets the terminal (hand-over) and gives it back.
tm send-keys -t t 'ELIS NOTE.TXT+3' Enter
# In a UTF-8 locale the editor gets a copy of the file in UTF-8.
wait_for "EDITOR-ON-TTY +3 "
tm capture-pane -p -t t | grep -q 'EDITOR-ON-TTY +3 /.*/NOTE.TXT$' || { tm capture-pane -p -t t >&2; fail "the editor got no NOTE.TXT"; }
wait_for 'EDITOR-COOKED'
tm send-keys -t t 'typed-to-editor' Enter
i=0
while [ ! -s "$WORK/editor-read" ] && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.1; done
[ "$(cat "$WORK/editor-read")" = typed-to-editor ] || fail "the editor read '$(cat "$WORK/editor-read" 2>/dev/null)'"
wait_for 'hello-tty'   # the session's screen is back
tm send-keys -t t 'ECHO back-again' Enter
wait_for 'back-again'
# A host command's plain output stays in view on the session's screen.
tm send-keys -t t "printf 'via-host-%d\\n' \$((20+3))" Enter
wait_for_both 'via-host-23' 'C1     CU'   # on the session's screen, not only the terminal's
tm send-keys -t t 'EXIT' Enter
wait_for 'EXITED-0'
i=0
while [ ! -s "$stty_file" ] && [ $i -lt 50 ]; do i=$((i + 1)); sleep 0.1; done
grep -Eq '(^| )icanon( |$)' "$stty_file" || fail "terminal left without icanon: $(cat "$stty_file")"
grep -Eq '(^| )echo( |$)' "$stty_file" || fail "terminal left without echo"
tm capture-pane -p -t t > "$WORK/pane"
! grep -qF 'hello-tty' "$WORK/pane" || { cat "$WORK/pane" >&2; fail "the session's screen is still there (alternate screen not left)"; }
! grep -qF 'has no Japanese' "$WORK/pane" || fail "a UTF-8 terminal was told it has no Japanese"
# In a locale without Japanese the characters show as ?, and after the
# session the user is told why and what to do.
tm kill-server
SOCK="pc98-test-$$-2"  # a server of its own: the last one may still be going away
printf 'ECHO \223\372\226\173\r\nPAUSE\r\n' > "$WORK/c/JA.BAT"
tm -f /dev/null new-session -d -x 100 -y 32 -s t \
  "cd '$WORK/c' && LANG=C LC_ALL=C '$PC98' --display tty --clock real -- JA.BAT; echo \"EXITED-\$?\"; sleep 60"
wait_for 'Press any key'
tm send-keys -t t Enter
wait_for 'EXITED-0'
tm capture-pane -p -J -t t > "$WORK/pane"
grep -qF "the locale's charset ANSI_X3.4-1968 has no Japanese" "$WORK/pane" && grep -qF 'LANG=C.UTF-8' "$WORK/pane" ||
    { cat "$WORK/pane" >&2; fail "no word on the locale without Japanese"; }
echo ok
