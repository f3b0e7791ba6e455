# The demo menu in the window front end under Xvfb, driven with xdotool:
# the window shows the main screen pixel for pixel as a headless session of
# the same drive draws it (the parts that do not change with the time), a
# key opens a submenu and another goes back, a click on the calendar opens
# the memo table, a click on a function-key label runs that key, and ESC
# and yes end the session.
. "$(dirname "$0")/lib.sh"
: "${PNGTOOL:?}"
OUT=${SESSION_OUT:-$WORK/out}/xvfb_menu
mkdir -p "$OUT"
DRIVE=$XDG_DATA_HOME/pc98menu/C

# Lay the demo drive out, give f.9 commands whose output stays on the screen,
# and take the reference pictures headless: the main screen, item 1's
# submenu, the memo table opened by a click on the calendar.
printf 'wait idle\nkey ESC\nwait idle\nkey Y\nwait exit\n' > "$WORK/s0"
"$PC98" demo --display none --script "$WORK/s0" || fail "the first demo session ended with $?"
LC_ALL=C awk '
  /FUNC/ { n++; print; if (n == 9) printf "ECHO mouse-ran-f9\r\nPAUSE\r\n"; next }
  n != 9 { print }' "$DRIVE/MENU/FKEY.DAT" > "$WORK/fkey.dat"
cp "$WORK/fkey.dat" "$DRIVE/MENU/FKEY.DAT"
cat > "$WORK/s1" <<EOF
wait idle
snapshot $OUT/ref-main.png
key RETURN
wait idle
snapshot $OUT/ref-submenu.png
key ESC
wait idle
mouse 100 150 left
wait idle
mouse 100 150 none
wait idle
snapshot $OUT/ref-memo.png
key x
wait idle
key ESC
wait idle
snapshot $OUT/ref-quit.png
key Y
wait exit
EOF
"$PC98" demo --display none --script "$WORK/s1" || fail "the reference session ended with $?"

xvfb_start
export DISPLAY=":$n"
# The pointer starts outside the (centred) window, so that the machine's
# mouse stays where the headless session has it.
xdotool mousemove 0 0
shot="$WORK/shot.png"
PC98_WINDOW_SHOT="$shot" "$PC98" demo --display window > "$WORK/out.log" 2>&1 &
ppid=$!
key() { on_win key "$@"; }
win= i=0
while [ -z "$win" ] && [ $i -lt 300 ]; do win=$(win_now); i=$((i + 1)); [ -n "$win" ] || sleep 0.1; done
[ -n "$win" ] || fail "no window"
[ "$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')" = 1280x800 ] || fail "the window is not 1280x800"
xdotool windowfocus --sync "$(win_now)"

take() {  # take NAME: the window's picture into $OUT/NAME.png
    picture_request "$shot" "$WORK/out.log"
    cp "$shot" "$OUT/$1.png"
}
# The parts of the screen that do not change with the time: the top line,
# the menu area, the system panel and the function-key row up to its last
# label (not the clock, the calendar's time line and today's blinking day;
# nor the bottom-right corner, where the window's pointer may be put when
# the window first gets the X pointer under Xvfb).
REGIONS="0 0 639 31  297 37 599 363  175 250 275 355  0 376 603 399"
differing() {  # differing REF SHOT: pixels of the regions that differ
    set -- "$1" "$2" $REGIONS
    ref=$1 got=$2; shift 2
    total=0
    while [ $# -ge 4 ]; do
        d=$("$PNGTOOL" diff "$ref" "$got" "$1" "$2" "$3" "$4") || exit 2
        total=$((total + d)); shift 4
    done
    echo $total
}
# shows NAME REF: waits (10 s) until the window shows what REF shows.
shows() {
    w=0
    while :; do
        take "$1"
        d=$(differing "$OUT/$2.png" "$OUT/$1.png")
        [ "$d" = 0 ] && return 0
        w=$((w + 1)); [ $w -lt 40 ] || fail "the window ($OUT/$1.png) is not $2.png: $d pixels differ"
        sleep 0.25
    done
}
click() {  # click X Y: the left button at the machine's pixel (X, Y), held a moment
    on_win mousemove $(($1 * 2)) $(($2 * 2)) mousedown 1
    sleep 0.5
    xdotool mouseup 1
}

# The main screen, as the headless session drew it.
shows main ref-main
[ "$("$PNGTOOL" size "$OUT/main.png")" = "1280 800" ] || fail "the screenshot is not 1280 x 800"
[ "$("$PNGTOOL" colours "$OUT/main.png")" -ge 8 ] || fail "the window shows too few colours"
# Keys: RETURN opens item 1's submenu, ESC goes back.
key Return
shows submenu ref-submenu
key Escape
shows main-again ref-main
# The mouse: the calendar opens the memo table; a key closes it.
click 100 150
shows memo ref-memo
key x
shows main-after-memo ref-main
# The label of f.9 runs its commands; the menu comes back after PAUSE.
click 524 390
i=0
while :; do
    take fkey
    [ "$("$PNGTOOL" count "$OUT/fkey.png" 600 200 1180 720 000000)" -gt 300000 ] && break  # the menu is gone
    i=$((i + 1)); [ $i -lt 40 ] || fail "f.9's label did not run its commands"; sleep 0.25
done
key x
shows main-after-fkey ref-main
# ESC asks the question (the part of its window over the menu is
# compared), yes ends the session.
key Escape
w=0
while :; do
    take quit
    [ "$("$PNGTOOL" diff "$OUT/ref-quit.png" "$OUT/quit.png" 300 160 420 250)" = 0 ] && break
    w=$((w + 1)); [ $w -lt 40 ] || fail "ESC did not ask the quit question"; sleep 0.25
done
# The session may end (and the window go) between the key's press and its
# release, which xdotool then cannot send: the end below is the check.
key shift+y 2>/dev/null || true
i=0
while kill -0 $ppid 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "the session did not end after ESC and yes"; sleep 0.1
done
rc=0; wait $ppid || rc=$?
ppid=
[ "$rc" = 0 ] || { cat "$WORK/out.log" >&2; fail "the window session ended with $rc"; }
[ "$(unix "$DRIVE/MENU.BAT")" = "$(printf '@echo off\nPELMO.EXE')" ] || fail "MENU.BAT: $(unix "$DRIVE/MENU.BAT")"
echo ok
