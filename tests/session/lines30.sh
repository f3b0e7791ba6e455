# The menu's whole cycle under each 30-line driver: start-up, the hand-off
# of an entry, the entry running, the editor, and the quit. Outside programs
# run with the rows the line-mode list gives them (30 unless listed), the
# menu itself on 25 rows laid over its graphics; with the first kind of
# driver the picture grows to 30 rows of 16 lines and the main screen's top
# 400 lines are the same as without a driver.
. "$(dirname "$0")/lib.sh"
DOS=$(dirname "$PC98")/dos
OUT=${SESSION_OUT:-$WORK/out}
mkdir -p "$OUT" "$WORK/c/MENU" "$WORK/c/TMP"
menu_drive "$WORK/c" 2
dosfile "$WORK/c/MENU/MENU.DAT" \
  "TITLE CN one" \
  "SUBMENU WT unlisted" "T:\\SAY.EXE UNLISTED RAN" "PAUSE" \
  "SUBMENU WT listed" "T:\\SAY.EXE GAME.EXE RAN" "PAUSE" \
  "TITLE CN end" "SUBMENU WT end"
dosfile "$WORK/c/MENU/FKEY.DAT" "FUNC01 ONE" "ECHO F1" "FUNC"
dosfile "$WORK/c/MENU/30EXE.DAT" "GAME" ""
: > "$WORK/c/MENU/CALE.DAT"
# The editor notes the lines its terminal has: the rows shown, less the
# last one, which tells how to end the program.
printf '#!/bin/sh\necho "$LINES" > %s/editor.lines\n' "$WORK" > "$WORK/ed.sh"
chmod +x "$WORK/ed.sh"
export EDITOR="$WORK/ed.sh" VISUAL=

rows() { wc -l < "$1" | tr -d ' '; }

# cycle DRIVER: the whole cycle; the dumps go to $WORK/DRIVER-*.txt.
cycle() {
  d=$1
  rm -f "$WORK/editor.lines"
  cat > "$WORK/script-$d" <<EOF
wait idle
expect page 1/1
screen $WORK/$d-menu.txt
snapshot $OUT/lines30-$d-menu.png
key RETURN
wait idle
key RETURN
wait idle
expect UNLISTED RAN
screen $WORK/$d-unlisted.txt
key SPACE
wait idle
expect page 1/1
key RETURN
wait idle
key DOWN RETURN
wait idle
expect GAME.EXE RAN
screen $WORK/$d-listed.txt
key SPACE
wait idle
expect page 1/1
screen $WORK/$d-menu2.txt
key TAB
wait idle
expect page 1/1
key ESC
wait idle
key Y
wait exit
expect-exit 0
screen $WORK/$d-quit.txt
EOF
  "$PC98" --display none --machine lines30=$d --drive C="$WORK/c" --drive T="$TDRIVE" \
    --env 'TMP=C:\TMP' --env 'PATH=C:\MENU' --clock sim=2030-01-02T03:04:05 \
    --script "$WORK/script-$d" --timeout 60 -- 'C:\MENU.BAT' || fail "$d: the cycle ended with $?"
  # the editor's terminal as a dump of that many rows would be
  [ -s "$WORK/editor.lines" ] || fail "$d: the editor did not run"
  seq 0 "$(cat "$WORK/editor.lines")" > "$WORK/$d-editor.txt"
}

for d in none first second; do cycle $d; done

# Without a driver everything runs on 25 rows.
for f in menu menu2 unlisted listed editor quit; do
  [ "$(rows "$WORK/none-$f.txt")" = 25 ] || fail "none: $f on $(rows "$WORK/none-$f.txt") rows"
done
# The second kind: the menu switches to 25 rows each time it starts; an
# entry not on the list, the editor and the prompt after the quit run on 30
# rows, a listed entry on 25.
for f in menu menu2 listed; do
  [ "$(rows "$WORK/second-$f.txt")" = 25 ] || fail "second: $f on $(rows "$WORK/second-$f.txt") rows"
done
for f in unlisted editor quit; do
  [ "$(rows "$WORK/second-$f.txt")" = 30 ] || fail "second: $f on $(rows "$WORK/second-$f.txt") rows"
done
# The first kind stays in its 30-line mode (the menu's line-mode calls are
# for the second kind): 30 rows shown for every program, the menu laying
# its screen out on the first 25.
for f in menu menu2 unlisted listed editor quit; do
  [ "$(rows "$WORK/first-$f.txt")" = 30 ] || fail "first: $f on $(rows "$WORK/first-$f.txt") rows"
done

# The picture: 30 rows of 16 lines under the first kind, 640 x 480; its top
# 400 lines are the main screen as it is without a driver, its last 80 lines
# (rows 26-30, below the graphics) black.
[ "$("$PNGTOOL" size "$OUT/lines30-none-menu.png")" = "640 400" ] || fail "none: picture $("$PNGTOOL" size "$OUT/lines30-none-menu.png")"
[ "$("$PNGTOOL" size "$OUT/lines30-first-menu.png")" = "640 480" ] || fail "first: picture $("$PNGTOOL" size "$OUT/lines30-first-menu.png")"
# (the analog clock's face is left out: its second hand follows the moment
# of the snapshot)
for r in "0 0 639 249" "0 250 47 399" "164 250 639 399" "48 366 163 399"; do
  n=$("$PNGTOOL" diff "$OUT/lines30-none-menu.png" "$OUT/lines30-first-menu.png" $r)
  [ "$n" = 0 ] || fail "first: $n pixels of the main screen ($r) differ from the picture without a driver"
done
n=$("$PNGTOOL" count "$OUT/lines30-first-menu.png" 0 400 639 479 000000)
[ "$n" = 51200 ] || fail "first: below the graphics $n of 51200 pixels black"
exit 0
