# The window front end: TAB opens the editor (vi) on the menu file, on a
# terminal emulated on the text screen; the window's keys reach it (it
# writes a copy of the file, then quits with :q) and the menu comes back;
# ESC and yes end the session.
. "$(dirname "$0")/lib.sh"
command -v vi > /dev/null || { echo "ok (no vi: not tried)"; exit 0; }
printf 'wait idle\nkey ESC\nwait idle\nkey Y\nwait exit\n' > "$WORK/s0"
"$PC98" demo --display none --script "$WORK/s0" || fail "the first demo session ended with $?"

xvfb_start
export DISPLAY=":$n"
# The editor notes that it started, then is vi.
printf '#!/bin/sh\necho started >> "%s/editor.log"\nexec vi "$@"\n' "$WORK" > "$WORK/editor"
chmod +x "$WORK/editor"
LC_ALL=C.UTF-8 EDITOR="$WORK/editor" VISUAL= "$PC98" demo --display window > "$WORK/out.log" 2>&1 &
ppid=$!
win= i=0
while [ -z "$win" ] && [ $i -lt 300 ]; do win=$(win_now); i=$((i + 1)); [ -n "$win" ] || sleep 0.1; done
[ -n "$win" ] || fail "no window"
xdotool windowfocus --sync "$(win_now)" 2>/dev/null || true

# waits until COND (a shell test) holds, at most 15 s
until_() {
    t=0
    while ! eval "$1"; do
        t=$((t + 1)); [ $t -lt 150 ] || { cat "$WORK/out.log" >&2; fail "timed out: $2"; }; sleep 0.1
    done
}
# TAB until the editor starts: a key that comes while the menu is still
# starting is taken by its start-up (the key buffer is emptied there).
t=0
while [ ! -s "$WORK/editor.log" ]; do
    t=$((t + 1)); [ $t -lt 30 ] || { cat "$WORK/out.log" >&2; fail "the editor did not start"; }
    on_win key Tab
    sleep 1
done
sleep 1
on_win type --delay 30 ":w! $WORK/copy.txt"
on_win key Return
until_ '[ -s "$WORK/copy.txt" ]' "the keys did not reach vi"
# vi edits the menu file in UTF-8 with LF line ends (the locale's encoding).
iconv -f CP932 -t UTF-8 "$XDG_DATA_HOME/pc98menu/C/MENU/MENU.DAT" | tr -d '\r' | cmp -s - "$WORK/copy.txt" ||
    fail "vi's copy differs from the menu file in UTF-8"
on_win type --delay 30 ":q"
on_win key Return
sleep 2
on_win key Escape
sleep 1
# (the session may end between the key's press and its release, which
# xdotool then cannot send: the end below is the check)
xdotool key --window "$(win_now)" y 2>/dev/null || true
until_ '! kill -0 $ppid 2>/dev/null' "the session did not end after ESC and yes"
wait $ppid || fail "the session ended with $?"
ppid=
echo ok
