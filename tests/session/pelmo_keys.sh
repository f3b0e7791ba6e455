# The menu's command keys that run the editor or change the cursor and then
# restart the menu: TAB on item 3, K followed by SHIFT+f.2, HELP, M with
# eight and with eleven cursor files. The editor ($EDITOR) records how ELIS
# started it.
. "$(dirname "$0")/lib.sh"
DOS=$(dirname "$PC98")/dos
SRC=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$WORK/c/MENU" "$WORK/c/TMP"
menu_drive "$WORK/c" 4
dosfile "$WORK/c/MENU/MENU.DAT" \
  "; blank lines and comments count in the line numbers" \
  "" \
  "TITLE CN one" "SUBMENU WT a" "ECHO a" \
  "" \
  "TITLE CN two" "SUBMENU WT b" "ECHO b" \
  "TITLE CN three" "SUBMENU WT c" "ECHO c" \
  "TITLE CN end" "SUBMENU WT end"
# Item 3's TITLE line is line 10.
: > "$WORK/fkey"
for k in $(seq 1 20); do printf 'FUNC   K%s\r\nECHO %s\r\n' "$k" "$k" >> "$WORK/fkey"; done
printf 'FUNC\r\n' >> "$WORK/fkey"
cp "$WORK/fkey" "$WORK/c/MENU/FKEY.DAT"
# Key 12's FUNC line is line 23.
# Shapes of the demo, each made unique by a seventh line (only six are read).
shape() { cp "$SRC/demo/MENU/$2.MOT" "$WORK/c/MENU/SHAPE$1.MOT"; printf '; shape %s\r\n' "$1" >> "$WORK/c/MENU/SHAPE$1.MOT"; }
for n in A B C D E F G H; do shape $n ARROW; done
printf '#!/bin/sh\necho "$@" >> %s/editor.log\n' "$WORK" > "$WORK/ed.sh"
chmod +x "$WORK/ed.sh"
export EDITOR="$WORK/ed.sh" VISUAL=
# In the C locale ELIS gives the editor the Shift-JIS file itself (the copy in
# the user's encoding is tested in elis.sh).
export LC_ALL=C

session() {
  "$PC98" --display none --drive C="$WORK/c" --env 'TMP=C:\TMP' --env 'PATH=C:\MENU' \
    --script "$1" --timeout 60 -- 'C:\MENU.BAT' || fail "script $1 ended with $?"
}

cat > "$WORK/s1" <<EOF
wait idle
expect page 1/1
# TAB with the highlight on item 3: the editor at item 3's TITLE line
key 3 TAB
wait idle
expect page 1/1
# K, then SHIFT+f.2: the editor at key 12's FUNC line
key K
wait idle
expect any function key!
key S-F2
wait idle
expect page 1/1
# K and a letter: the prompt goes, nothing runs
key K
wait idle
key x
wait idle
expect-not any function key!
# HELP: twelve key lines and the version; any key closes it
key HELP
wait idle
expect <<ＨＥＬＰ>>
expect <S>  ｼｬｯﾀｰ起動
expect Ver 6.90
key x
wait idle
expect-not <<ＨＥＬＰ>>
# M with eight shapes: rows 1 to 8
key M
wait idle
expect ﾏｳｽ選択
screen $WORK/m8.txt
key ESC
wait idle
key ESC
wait idle
key Y
wait exit
expect-exit 0
EOF
session "$WORK/s1"
[ "$(cat "$WORK/editor.log")" = "$(printf '+10 %s\n+23 %s' "$WORK/c/MENU/MENU.DAT" "$WORK/c/MENU/FKEY.DAT")" ] \
  || fail "editor started as: $(cat "$WORK/editor.log")"
cmp -s "$WORK/fkey" "$WORK/c/MENU/FKEY.DAT" || fail "FKEY.DAT changed"
grep -q ' 8|SHAPE' "$WORK/m8.txt" || fail "no row 8 among eight shapes"
grep -q ' 9|' "$WORK/m8.txt" && fail "a row 9 among eight shapes"

# Eleven shapes: labels 1 to 9, 0 and A; A chooses the eleventh.
for n in I J K; do shape $n CROSS; done
cat > "$WORK/s2" <<EOF
wait idle
key M
wait idle
screen $WORK/m11.txt
key A
wait idle
expect page 1/1
key ESC
wait idle
key Y
wait exit
expect-exit 0
EOF
session "$WORK/s2"
grep -q ' 0|SHAPE' "$WORK/m11.txt" || fail "no row 0 among eleven shapes"
eleventh=$(sed -n 's/.* A|\(SHAPE.\).*/\1/p' "$WORK/m11.txt")
[ -n "$eleventh" ] || fail "no row A among eleven shapes"
grep -q ' B|' "$WORK/m11.txt" && fail "a row B among eleven shapes"
mouse=$(ls "$WORK/c/MENU" | grep -i '^mouse\.dat$') || fail "no mouse.dat"
cmp -s "$WORK/c/MENU/$eleventh.MOT" "$WORK/c/MENU/$mouse" || fail "mouse.dat is not $eleventh.MOT"
exit 0
