# The demo menu in the terminal front end under tmux: the main screen is
# recognisable in capture-pane (version line, page tag, the calendar with a
# running clock, the system panel, the function-key labels), keys work (HELP,
# a submenu and back, the quit question), the mouse works (SGR reports: a
# click on the calendar opens the memo table, a click on a function-key label
# runs that key), and ESC and yes end the session.
. "$(dirname "$0")/lib.sh"
SOCK="pc98-test-$$"
tm() { tmux -S "$WORK/$SOCK" "$@"; }  # a socket of the test's own: no stale one of an old run in the way
trap 'tm kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
DRIVE=$XDG_DATA_HOME/pc98menu/C

# Lay the demo drive out (a headless start that quits), then give f.9 a
# command of its own whose output stays on the screen.
printf 'wait idle\nkey ESC\nwait idle\nkey Y\nwait exit\n' > "$WORK/s0"
"$PC98" demo --display none --script "$WORK/s0" || fail "the first demo session ended with $?"
LC_ALL=C awk '
  /FUNC/ { n++; print; if (n == 9) printf "ECHO mouse-ran-f9\r\nPAUSE\r\n"; next }
  n != 9 { print }' "$DRIVE/MENU/FKEY.DAT" > "$WORK/fkey.dat"
cp "$WORK/fkey.dat" "$DRIVE/MENU/FKEY.DAT"

tm -f /dev/null new-session -d -x 100 -y 32 -s t \
  "XDG_DATA_HOME='$XDG_DATA_HOME' LANG=C.UTF-8 '$PC98' demo --display tty; echo \"EXITED-\$?\"; sleep 60"

# The 80x25 picture, centred in the 100x32 pane (columns 11-90, rows 4-28).
LEFT=10 TOP=3
picture() { tm capture-pane -p -t t | perl -CS -ne 'chomp; printf "%s\n", substr(sprintf("%-100s", $_), 10, 80) if $. > 3 && $. <= 28'; }
# The picture as text, with the graphics' block characters as blanks.
pane() { picture | sed 's/[▀▄▌▐█▖▗▘▝▚▞▙▛▜▟]/ /g'; }
wait_for() {  # wait_for PATTERN (extended regex): until the pane shows it (10 s)
    i=0
    while ! pane | grep -Eq -- "$1"; do
        i=$((i + 1))
        [ $i -lt 100 ] || { pane >&2; fail "the pane never showed '$1'"; }
        sleep 0.1
    done
}
wait_gone() {  # wait_gone PATTERN: until the pane no longer shows it
    i=0
    while pane | grep -Eq -- "$1"; do
        i=$((i + 1))
        [ $i -lt 100 ] || { pane >&2; fail "the pane still shows '$1'"; }
        sleep 0.1
    done
}
# The menu part of the pane: text rows 3-22, columns 38-80.
menu_part() { pane | perl -CS -ne 'chomp; print substr($_, 37, 43), "\n" if $. >= 3 && $. <= 22'; }
# A click of the left button at text column X, row Y (1-based), held long
# enough for the menu's polls to see it.
click() {
    tm send-keys -t t -l "$(printf '\033[<0;%d;%dM' $(($1 + LEFT)) $(($2 + TOP)))"
    sleep 0.3
    tm send-keys -t t -l "$(printf '\033[<0;%d;%dm' $(($1 + LEFT)) $(($2 + TOP)))"
}

# The main screen.
wait_for 'retract OK'
wait_for 'DIR +DATE +DF'  # the labels come with the first pass that finds no key
pane > "$WORK/main.txt"
for p in 'Ver 6\.90 \(C\)96 PELMO Works' 'page 1/2' 'Sun +Mon +Tue +Wed +Thu +Fri +Sat' \
         '[0-9]{4}/[0-9]{2}/[0-9]{2}\((Sun|Mon|Tue|Wed|Thu|Fri|Sat)\)[0-9]{2}:[0-9]{2}:[0-9]{2}' \
         ' 1 +2 +3 ' 'FREE' 'DOS' 'CPU' '80486' \
         'DIR +DATE +DF +UNAME +UPTIME +SAVER +PROMPT +SHELL +VER +SET'; do
    grep -Eq -- "$p" "$WORK/main.txt" || { cat "$WORK/main.txt" >&2; fail "the main screen has no '$p'"; }
done
# The clock runs: the time on the calendar changes.
clock_moves() {
    t0=$(pane | grep -Eo '[0-9]{2}:[0-9]{2}:[0-9]{2}' | head -1)
    i=0
    while [ "$(pane | grep -Eo '[0-9]{2}:[0-9]{2}:[0-9]{2}' | head -1)" = "$t0" ]; do
        i=$((i + 1)); [ $i -lt 30 ] || fail "the clock stands at $t0"; sleep 0.1
    done
}
clock_moves

# HELP (End in the terminal) opens the help window, any key closes it.
tm send-keys -t t End
wait_for '<<ＨＥＬＰ>>'
wait_for 'ｼｬｯﾀｰ起動'
tm send-keys -t t x
wait_gone '<<ＨＥＬＰ>>'

# RETURN opens item 1's submenu: fewer boxes than the main page, so the lower
# part of the menu area empties; ESC brings the main page back as it was.
menu_part > "$WORK/menu0"
grep -q '[^ ]' "$WORK/menu0" || fail "no menu boxes in the pane"
tm send-keys -t t Enter
i=0
while menu_part | sed -n '10,16p' | grep -q '[^ ]'; do
    i=$((i + 1)); [ $i -lt 100 ] || { menu_part >&2; fail "the submenu did not open"; }; sleep 0.1
done
tm send-keys -t t Escape
i=0
while ! menu_part | cmp -s - "$WORK/menu0"; do
    i=$((i + 1)); [ $i -lt 100 ] || { menu_part >&2; fail "the main page did not come back as it was"; }; sleep 0.1
done

# The mouse: a click on the calendar opens the memo table; a key closes it.
click 13 10
wait_for 'メモ履歴表'
tm send-keys -t t x
wait_gone 'メモ履歴表'
wait_for 'page 1/2'
# The menu is back in its selection (which keeps the clock): a click now is
# not taken by the redraw before it.
clock_moves
# A click on the label of f.9 runs its commands: they hand over through the
# batch file and the menu comes back after PAUSE. The labels come back with
# the first pass that finds no key after the memo table; the click must find
# them there.
wait_for 'DIR +DATE +DF'
click 65 25
wait_for 'mouse-ran-f9'
wait_for 'Press any key'
tm send-keys -t t x
wait_for 'retract OK'
wait_for 'DIR +DATE +DF'  # the labels come with the first pass that finds no key
wait_gone 'mouse-ran-f9'

# ESC and no: the quit question's window closes, and the menu labels it
# covered (characters drawn on the graphics) come back as characters.
for l in '４．コマンドプロンプト' '５．メニューの編集' '６．テキストを読む' '７．画面のユーティリティ'; do
    grep -qF -- "$l" "$WORK/main.txt" || { cat "$WORK/main.txt" >&2; fail "the main screen has no '$l'"; }
done
tm send-keys -t t Escape
wait_for 'メニューを終了しますか？'
tm send-keys -t t N
wait_gone 'メニューを終了しますか？'
for l in '４．コマンドプロンプト' '５．メニューの編集' '６．テキストを読む' '７．画面のユーティリティ'; do
    wait_for "$l"
done

# ESC and yes: the session ends.
tm send-keys -t t Escape
wait_for 'メニューを終了しますか？'
tm send-keys -t t Y
i=0
while ! tm capture-pane -p -t t | grep -q 'EXITED-0'; do
    i=$((i + 1)); [ $i -lt 100 ] || { tm capture-pane -p -t t >&2; fail "the session did not end"; }; sleep 0.1
done
[ "$(unix "$DRIVE/MENU.BAT")" = "$(printf '@echo off\nPELMO.EXE')" ] || fail "MENU.BAT: $(unix "$DRIVE/MENU.BAT")"
echo ok
