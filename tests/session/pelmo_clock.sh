# The main menu left alone keeps its clock going: the time in the calendar's
# title and the analog clock's second hand move on every second, and at
# 10:29:59 the half-hour announcement comes up, with no key pressed. The
# pictures are taken a second and a half apart, so that each span holds a
# whole change of second, wherever in its second the menu came up.
. "$(dirname "$0")/lib.sh"
: "${PNGTOOL:?}"
mkdir -p "$WORK/c/MENU" "$WORK/c/TMP"
menu_drive "$WORK/c" 2
dosfile "$WORK/c/MENU/MENU.DAT" \
  "TITLE CN one" "SUBMENU WT first" "ECHO 1" \
  "TITLE CN two" "SUBMENU WT second" "ECHO 2" \
  "TITLE CN end" "SUBMENU WT end"
: > "$WORK/c/MENU/FKEY.DAT"
for k in $(seq 1 10); do printf 'FUNC   K%s\r\nECHO %s\r\n' $k $k >> "$WORK/c/MENU/FKEY.DAT"; done
printf 'FUNC\r\n' >> "$WORK/c/MENU/FKEY.DAT"
: > "$WORK/c/MENU/CALE.DAT"
: > "$WORK/c/MENU/30EXE.DAT"

cat > "$WORK/s" <<EOF
wait idle
screen $WORK/a.txt
snapshot $WORK/a.png
wait 1500 ms
screen $WORK/b.txt
snapshot $WORK/b.png
wait 1500 ms
screen $WORK/c.txt
snapshot $WORK/c.png
wait 4 s
screen $WORK/d.txt
key ESC
wait idle
key Y
wait exit
EOF
"$PC98" --display none --drive C="$WORK/c" --env 'TMP=C:\TMP' --env 'PATH=C:\MENU' \
  --clock sim=2030-05-15T10:29:54 --script "$WORK/s" --timeout 30 -- 'C:\MENU.BAT' ||
  fail "the script ended with $?"

# The time is written at column 24 of row 6 (the calendar's title).
clock_text() { sed -n 6p "$1" | cut -c24-31; }
a=$(clock_text "$WORK/a.txt"); b=$(clock_text "$WORK/b.txt"); c=$(clock_text "$WORK/c.txt")
case "$a" in 10:29:5[4-7]) ;; *) fail "the clock shows '$a' at the start" ;; esac
[ "$a" != "$b" ] || fail "the time stood still at $a"
[ "$b" != "$c" ] || fail "the time stood still at $b"
# The second hand moves inside the clock face.
[ "$("$PNGTOOL" diff "$WORK/a.png" "$WORK/b.png" 55 258 153 356)" -gt 0 ] || fail "the second hand stood still"
[ "$("$PNGTOOL" diff "$WORK/b.png" "$WORK/c.png" 55 258 153 356)" -gt 0 ] || fail "the second hand stood still"
# Only the clock moved: the menu area and the label row are as they were.
[ "$("$PNGTOOL" diff "$WORK/a.png" "$WORK/c.png" 296 18 600 382)" = 0 ] || fail "the menu area changed"
[ "$(sed -n 25p "$WORK/a.txt")" = "$(sed -n 25p "$WORK/c.txt")" ] || fail "the label row changed"
sed -n 25p "$WORK/c.txt" | grep -q "K1 " || fail "no labels on row 25"
# 10:29:59: the half-hour announcement at column 6 of row 15.
grep -q "只今 10時 30分です！" "$WORK/d.txt" || fail "no half-hour announcement: $(sed -n 15p "$WORK/d.txt")"
echo ok
