# The demo menu in the terminal front end inside a real terminal that speaks
# the kitty graphics protocol (kitty under Xvfb): the front end finds out by
# the terminal's answer to its query and shows the graphics as an image. The
# terminal's window is compared with the machine's own snapshot of the same
# moment (the front end saves it on request, after bringing the terminal up
# to date): the menu area, its labels drawn on the graphics included, and
# the analog clock, hands and all, show the snapshot's pixels wherever the
# terminal scaled them to (text cells, in the terminal's own font, are left
# out). ESC and yes end the session. Skipped where kitty or the X server
# cannot start.
. "$(dirname "$0")/lib.sh"
: "${PNGTOOL:?}"
command -v kitty > /dev/null 2>&1 || { echo "no kitty terminal here"; exit 77; }
OUT=${SESSION_OUT:-$WORK/out}/kitty
mkdir -p "$OUT"

# Lay the demo drive out (a headless start that quits).
printf 'wait idle\nkey ESC\nwait idle\nkey Y\nwait exit\n' > "$WORK/s0"
"$PC98" demo --display none --script "$WORK/s0" || fail "the first demo session ended with $?"

xvfb_start
export DISPLAY=":$n"
# kitty of its own: no configuration, software rendering, 80 x 25 cells.
export XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" LIBGL_ALWAYS_SOFTWARE=1
snap="$WORK/snap.png"
cat > "$WORK/run.sh" <<EOF
LANG=C.UTF-8 PC98_TTY_SHOT='$snap' '$PC98' demo --display tty 2> '$WORK/err.log'
echo \$? > '$WORK/rc'
EOF
kitty --config NONE -o font_size=10 -o remember_window_size=no -o initial_window_width=80c \
  -o initial_window_height=25c -o window_padding_width=0 -o placement_strategy=top-left \
  -o confirm_os_window_close=0 sh "$WORK/run.sh" > "$WORK/kitty.log" 2>&1 &
ppid=$!
# The window: the first one shown may be made again under a new id, so
# every step asks for the visible one anew.
win_now() { xdotool search --onlyvisible --class kitty 2>/dev/null | tail -1; }
win= i=0
while [ -z "$win" ]; do
    i=$((i + 1))
    kill -0 $ppid 2>/dev/null && [ $i -lt 200 ] || { cat "$WORK/kitty.log"; echo "kitty did not start here"; exit 77; }
    win=$(win_now) || true
    [ -n "$win" ] || sleep 0.1
done
sleep 0.5
geo=$(xdotool getwindowgeometry "$(win_now)" | sed -n 's/.*Geometry: //p')
ww=${geo%x*} wh=${geo#*x}
# The picture fills the 80 x 25 cells: the window's width and height less
# what is left over of a cell.
cw=$((ww / 80)) ch=$((wh / 25))
[ $cw -ge 4 ] && [ $ch -ge 8 ] || fail "the terminal's window is $geo"
PW=$((cw * 80)) PH=$((ch * 25))

snapshot() {  # snapshot FILE: the machine's picture of the moment the terminal was brought to
    picture_request "$snap" "$WORK/err.log"
    mv "$snap" "$1"
}
# The graphics regions: the menu area (boxes and their labels) and the
# analog clock down to its frame.
REGIONS="300 42 598 352  50 298 158 370"
differing() {  # differing REF SHOT: pixels of the regions that the terminal (or a snapshot) shows otherwise
    set -- "$1" "$2" $REGIONS
    ref=$1 got=$2; shift 2
    total=0
    while [ $# -ge 4 ]; do
        case $got in
            *.png) n=$("$PNGTOOL" diff "$ref" "$got" "$1" "$2" "$3" "$4") || exit 2 ;;
            *) n=$("$PNGTOOL" sampled "$ref" "$got" $PW $PH "$1" "$2" "$3" "$4" 40) || exit 2 ;;
        esac
        total=$((total + n)); shift 4
    done
    echo $total
}
# Wait for the main screen (the labels come with the first pass that finds
# no key), then take the terminal's window between two snapshots of the
# machine; where both show the same graphics (the clock did not move in
# between), the window must show them too. The terminal draws what it got a
# moment later, so a try may find it a frame behind: it is taken again.
w=0 d=unknown
while :; do
    w=$((w + 1))
    [ $w -lt 60 ] || fail "the terminal ($OUT/shot.xwd) never showed the snapshot's graphics ($OUT/snap.png): $d pixels differ"
    snapshot "$OUT/snap.png"
    sleep 0.3
    xwd -id "$(win_now)" -silent > "$OUT/shot.xwd" 2> "$WORK/xwd.log" || { sleep 0.2; continue; }
    snapshot "$OUT/after.png"
    [ "$(differing "$OUT/snap.png" "$OUT/after.png")" = 0 ] || { sleep 0.2; continue; }
    d=$(differing "$OUT/snap.png" "$OUT/shot.xwd")
    [ "$d" = 0 ] && break
    sleep 0.2
done
[ "$("$PNGTOOL" count "$OUT/snap.png" 300 42 598 352 000000)" -lt 50000 ] || fail "the snapshot has no menu"
# The clock's hands are there (the snapshot's clock is not a blank face).
[ "$("$PNGTOOL" colours "$OUT/snap.png")" -ge 8 ] || fail "the snapshot shows too few colours"
echo "window $geo, picture ${PW}x$PH: the graphics regions match the snapshot (try $w)"

# ESC and yes end the session, and kitty with it.
xdotool key --window "$(win_now)" Escape
sleep 1
xdotool key --window "$(win_now)" shift+y
i=0
while kill -0 $ppid 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "the session did not end after ESC and yes"; sleep 0.1
done
wait $ppid || true
ppid=
[ "$(cat "$WORK/rc" 2>/dev/null)" = 0 ] || { cat "$WORK/err.log" >&2; fail "the terminal session ended with $(cat "$WORK/rc" 2>/dev/null)"; }
echo ok
