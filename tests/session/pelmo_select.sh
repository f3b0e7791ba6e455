# The main menu and submenu selection in a whole session: twelve items with
# eight on page 1, the page tags, digits and letters across the pages, the
# wrap of the cursor keys, ← and → on the pages and in a submenu, the steady
# press on the page tag, the SHIFT and CTRL label rows, two idle minutes
# starting the screen saver, and the half-hour and hour announcements.
# Snapshots of page 1, page 2, a submenu, the help window and the cursor
# chooser go to $SESSION_OUT.
. "$(dirname "$0")/lib.sh"
DOS=$(dirname "$PC98")/dos
SRC=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${SESSION_OUT:-$WORK/out}
mkdir -p "$OUT" "$WORK/c/MENU" "$WORK/c/TMP"
cp "$SRC/demo/MENU/mouse.dat" "$SRC/demo/MENU/ARROW.MOT" "$SRC/demo/MENU/CROSS.MOT" "$WORK/c/MENU/"
menu_drive "$WORK/c" 8
: > "$WORK/c/MENU/CALE.DAT"
: > "$WORK/c/MENU/30EXE.DAT"

# Twelve items, two entries each; an entry's command notes its numbers.
# Titles: a full-width blank (under the lamp), the key, a full stop, a name.
fw() { printf '%s' "$1" | iconv -f UTF-8 -t SHIFT_JIS; }
set -- １ ２ ３ ４ ５ ６ ７ ８ Ａ Ｂ Ｃ Ｄ Ｅ
: > "$WORK/c/MENU/MENU.DAT"
for i in $(seq 1 13); do
  k=$1; shift
  printf 'TITLE CN %s\r\n' "$(fw "　${k}．項目")" >> "$WORK/c/MENU/MENU.DAT"
  for e in 1 2; do
    printf 'SUBMENU WT %s\r\nECHO %s-%s>>C:\\CHOSEN.TXT\r\n' "$(fw "　選択肢")" $i $e >> "$WORK/c/MENU/MENU.DAT"
  done
done
printf 'SUBMENU WT end\r\n' >> "$WORK/c/MENU/MENU.DAT"
: > "$WORK/c/MENU/FKEY.DAT"
for s in P S C; do for k in $(seq 1 10); do
  printf 'FUNC   %s%s\r\nECHO %s%s\r\n' $s $k $s $k >> "$WORK/c/MENU/FKEY.DAT"
done; done
printf 'FUNC\r\n' >> "$WORK/c/MENU/FKEY.DAT"

session() {
  clock=$1; shift
  "$PC98" --display none --drive C="$WORK/c" --env 'TMP=C:\TMP' --env 'PATH=C:\MENU' \
    --clock sim=$clock --script "$1" --timeout 60 -- 'C:\MENU.BAT' || fail "script $1 ended with $?"
}
memo() { od -An -tu1 "$WORK/c/MENU/MENU.MEM" | tr -d ' '; }

# ---- pages, digits and letters, RETURN on page 2 gives item 11 -------------
cat > "$WORK/s1" <<EOF
wait idle
expect page 1/2
expect retract OK
snapshot $OUT/select-page1.png
key RIGHT
wait idle
expect page 2/2
snapshot $OUT/select-page2.png
key RIGHT
wait idle
expect page 2/2
key LEFT
wait idle
expect page 1/2
key LEFT
wait idle
expect page 1/2
key HELP
wait idle
snapshot $OUT/select-help.png
key x
wait idle
expect page 1/2
key M
wait idle
snapshot $OUT/select-chooser.png
key ESC
wait idle
expect page 1/2
# 3 on page 2 brings page 1 with item 3, C page 2 with its third item
key RIGHT 3
wait idle
expect page 1/2
key C
wait idle
expect page 2/2
key RETURN
wait idle
snapshot $OUT/select-submenu11.png
expect page 2/2
# ESC in a submenu over page 2: page 2 comes back
key ESC
wait idle
expect page 2/2
key ESC
wait idle
key y
wait exit
expect-exit 0
EOF
session 2026-12-20T09:00:00 "$WORK/s1"
[ "$(memo)" = 11 ] || fail "remembered item after RETURN on page 2 position 3: $(memo)"

# ---- wrap of ↑, ↓ and SPACE; ← and → in a submenu; entries chosen ---------
cat > "$WORK/s2" <<EOF
wait idle
# item 11 remembered: page 2, position 3; ↑ three times wraps to 12
expect page 2/2
key UP UP UP RETURN
wait idle
key RETURN
wait idle
expect page 2/2
# the entry ran and the menu is back on item 12; ↓ wraps to 9
key DOWN RETURN
wait idle
key DOWN RETURN
wait idle
# item 9, entry 2; back on page 2; SPACE twice: 11
key SPACE SPACE RETURN
wait idle
# ← and → in a submenu return to the main menu; ↓ wraps in the submenu
key RIGHT
wait idle
expect page 2/2
key RETURN
wait idle
key LEFT
wait idle
expect page 2/2
key RETURN
wait idle
key DOWN DOWN DOWN RETURN
wait idle
expect page 2/2
key ESC
wait idle
key y
wait exit
expect-exit 0
EOF
rm -f "$WORK/c/CHOSEN.TXT"
session 2026-12-20T09:10:00 "$WORK/s2"
[ "$(unix "$WORK/c/CHOSEN.TXT" | tr '\n' ' ')" = "12-1 9-2 11-2 " ] \
  || fail "entries chosen: $(unix "$WORK/c/CHOSEN.TXT" | tr '\n' ' ')"

# ---- steady press on the page tag, SHIFT and CTRL rows, idle minutes -------
: > "$WORK/s3"
{
  echo "wait idle"
  echo "expect page 2/2"
  echo "mouse 340 24 left"
  for n in $(seq 1 12); do echo "wait 40 ms"; echo "screen $WORK/tag$n.txt"; done
  echo "mouse 340 24 none"
  echo "wait idle"
  echo "hold shift"
  echo "wait idle"
  echo "expect +S  S1     S2"
  echo "screen $WORK/shift.txt"
  echo "release shift"
  echo "wait idle"
  echo "expect-not +S"
  echo "hold ctrl"
  echo "wait idle"
  echo "expect +C  C1     C2"
  echo "attrs $WORK/ctrl-attrs.txt"
  echo "release ctrl"
  echo "wait idle"
  echo "expect-not +C"
  echo "expect P1     P2"
  # two minutes without input: the screen saver runs with the item kept
  echo "key RIGHT DOWN"
  echo "wait idle"
  echo "wait 121 s"
  echo "expect 時刻"
  echo "key SPACE"
  echo "wait idle"
  echo "expect page 2/2"
  echo "key ESC"
  echo "wait idle"
  echo "key y"
  echo "wait exit"
  echo "expect-exit 0"
} >> "$WORK/s3"
session 2026-12-20T09:20:00 "$WORK/s3"
p1=$(cat "$WORK"/tag*.txt | grep -c 'page 1/2' || true)
p2=$(cat "$WORK"/tag*.txt | grep -c 'page 2/2' || true)
[ "$p1" -gt 0 ] && [ "$p2" -gt 0 ] || fail "a held press on the tag showed page 1 $p1 times, page 2 $p2 times"
grep -q 'S10' "$WORK/shift.txt" || fail "no SHIFT label 10"
# CTRL labels in green: attribute 81h at column 5 of row 25
[ "$(sed -n 25p "$WORK/ctrl-attrs.txt" | cut -d' ' -f5)" = 81 ] || fail "CTRL label colour"
[ "$(memo)" = 10 ] || fail "remembered item after the saver: $(memo)"

# ---- announcements at 10:29:59 and 10:59:59 ---------------------------------
cat > "$WORK/s4" <<EOF
wait idle
wait 5 s
expect-not 只今
wait 7 s
expect 只今 10時 30分です！
key ESC
wait idle
key y
wait exit
EOF
session 2026-12-20T10:29:50 "$WORK/s4"
cat > "$WORK/s5" <<EOF
wait idle
wait 5 s
expect-not 只今
wait 7 s
expect 只今 11時です！
key ESC
wait idle
key y
wait exit
EOF
session 2026-12-20T10:59:50 "$WORK/s5"
exit 0
