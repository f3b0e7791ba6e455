# Held mouse presses and what is left on the screen: a press that opened a
# submenu does not choose its entry; a steady press between two labels of
# the function-key row starts a new pass (the idle clock with it); a wait
# of the script ends while a held button steps the calendar's month; a
# remembered item past the last item starts on item 1 of page 1; a shorter
# label covers the longer label of the other set.
. "$(dirname "$0")/lib.sh"
DOS=$(dirname "$PC98")/dos
mkdir -p "$WORK/c/MENU" "$WORK/c/TMP"
menu_drive "$WORK/c" 2 "ECHO SAVER>>C:\\SAVER.TXT"
dosfile "$WORK/c/MENU/MENU.DAT" \
  "TITLE CN one" "SUBMENU WT first" "ECHO 1-1>>C:\\CHOSEN.TXT" "SUBMENU WT second" "ECHO 1-2>>C:\\CHOSEN.TXT" \
  "TITLE CN two" "SUBMENU WT third" "ECHO 2-1>>C:\\CHOSEN.TXT" \
  "TITLE CN three" "SUBMENU WT fourth" "ECHO 3-1>>C:\\CHOSEN.TXT" \
  "TITLE CN end" "SUBMENU WT end"
# Plain label 1 "A", SHIFT label 1 "SHIFTLB".
: > "$WORK/c/MENU/FKEY.DAT"
for k in $(seq 1 20); do
  l=K$k; [ $k = 1 ] && l=A; [ $k = 11 ] && l=SHIFTLB
  printf 'FUNC   %s\r\nECHO F%s>>C:\\CHOSEN.TXT\r\n' $l $k >> "$WORK/c/MENU/FKEY.DAT"
done
printf 'FUNC\r\n' >> "$WORK/c/MENU/FKEY.DAT"
: > "$WORK/c/MENU/CALE.DAT"
: > "$WORK/c/MENU/30EXE.DAT"

session() {
  "$PC98" --display none --drive C="$WORK/c" --env 'TMP=C:\TMP' --env 'PATH=C:\MENU' \
    --clock sim=2030-05-15T10:00:00 --script "$1" --timeout 30 -- 'C:\MENU.BAT' || fail "script $1 ended with $?"
}
row25() { sed -n 25p "$1" | cut -c"$2"; }

# ---- a 150 ms press on item 1 opens its submenu, nothing more ---------------
# (the titles are drawn on the graphics: what ran tells where the menu was)
cat > "$WORK/s1" <<EOF
wait idle
expect page 1/2
mouse 400 56 left
wait 150 ms
mouse 400 56 none
wait idle
wait 500 ms
# still in item 1's submenu: the second entry
key DOWN RETURN
wait idle
expect page 1/2
# and a click (press, release) on an item and then on an entry chooses it
mouse 400 88 left
wait 100 ms
mouse 400 88 none
wait idle
mouse 400 56 left
wait 100 ms
mouse 400 56 none
wait idle
expect page 1/2
key ESC
wait idle
key Y
wait exit
EOF
session "$WORK/s1"
[ "$(unix "$WORK/c/CHOSEN.TXT")" = "$(printf '1-2\n2-1')" ] || fail "after a held press and a click: $(unix "$WORK/c/CHOSEN.TXT" 2>/dev/null)"
rm -f "$WORK/c/CHOSEN.TXT"

# ---- steady presses between two labels of the submenu's function-key row --
# (plain row between labels 1 and 2; SHIFT row between labels 6 and 7): each
# pass starts the idle clock again, so no screen saver after two minutes.
cat > "$WORK/s2" <<EOF
wait idle
key RETURN
wait idle
mouse 80 390 left
wait 130 s
mouse 80 390 none
wait idle
hold shift
mouse 384 390 left
wait 130 s
mouse 384 390 none
release shift
wait idle
key ESC
wait idle
key ESC
wait idle
key Y
wait exit
EOF
session "$WORK/s2"
[ ! -f "$WORK/c/SAVER.TXT" ] || fail "the screen saver ran under a steady press between labels"
[ ! -f "$WORK/c/CHOSEN.TXT" ] || fail "a press between labels chose: $(unix "$WORK/c/CHOSEN.TXT")"

# ---- the script's wait ends while a held press steps the month back --------
cat > "$WORK/s3" <<EOF
wait idle
expect 2030/ 5/15
mouse 48 88 left
wait 500 ms
mouse 48 88 none
wait idle
expect-not 2030/ 5/15
key ESC
wait idle
key Y
wait exit
EOF
session "$WORK/s3"

# ---- a remembered item past the last item (the menu was shortened) --------
printf '\014' > "$WORK/c/MENU/MENU.MEM"   # item 12 of a 3-item menu
cat > "$WORK/s4" <<EOF
wait idle
expect page 1/2
key RETURN
wait idle
key RETURN
wait idle
expect page 1/2
key ESC
wait idle
key Y
wait exit
EOF
session "$WORK/s4"
[ "$(unix "$WORK/c/CHOSEN.TXT")" = "1-1" ] || fail "remembered 12: RETURN RETURN ran $(unix "$WORK/c/CHOSEN.TXT" 2>/dev/null)"
rm -f "$WORK/c/CHOSEN.TXT"

# ---- the plain labels cover the SHIFT labels whole --------------------------
cat > "$WORK/s5" <<EOF
wait idle
hold shift
wait idle
screen $WORK/shift.txt
release shift
wait idle
screen $WORK/plain.txt
key ESC
wait idle
key Y
wait exit
EOF
session "$WORK/s5"
[ "$(row25 "$WORK/shift.txt" 1-11)" = "+S  SHIFTLB" ] || fail "SHIFT row: '$(row25 "$WORK/shift.txt" 1-11)'"
[ "$(row25 "$WORK/plain.txt" 1-11)" = "    A      " ] || fail "plain row: '$(row25 "$WORK/plain.txt" 1-11)'"
exit 0
