# What the menu leaves behind: the default palette after it has ended
# (entry n red with bit 1, green with bit 2, blue with bit 0, as the planes
# are), and mouse.dat after M has copied a read-only cursor shape onto it
# (replaced, and left writable, so that the next choice replaces it again).
. "$(dirname "$0")/lib.sh"
DOS=$(dirname "$PC98")/dos
SRC=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$WORK/c/MENU" "$WORK/c/TMP"
menu_drive "$WORK/c" 2
dosfile "$WORK/c/MENU/MENU.DAT" "TITLE CN one" "SUBMENU WT a" "ECHO a" "TITLE CN end" "SUBMENU WT end"
dosfile "$WORK/c/MENU/FKEY.DAT" "FUNC01 ONE" "ECHO F1" "FUNC"
: > "$WORK/c/MENU/CALE.DAT"
: > "$WORK/c/MENU/30EXE.DAT"
cp "$SRC/demo/MENU/mouse.dat" "$WORK/c/MENU/mouse.dat"

# RUN.BAT calls the menu's batch file, and LINES... run after the menu.
session() {
  script=$1; shift
  dosfile "$WORK/c/RUN.BAT" "@echo off" "CALL C:\\MENU.BAT" "$@"
  "$PC98" --display none --drive C="$WORK/c" --drive T="$TDRIVE" --env 'TMP=C:\TMP' \
    --env 'PATH=C:\MENU;T:\' --script "$script" --timeout 30 -- 'C:\RUN.BAT' || fail "script $script ended with $?"
}

# ---- the palette after the menu ---------------------------------------------
cat > "$WORK/s1" <<EOF
wait idle
expect page 1/1
key ESC
wait idle
key Y
wait exit
expect-exit 0
EOF
session "$WORK/s1" 'PALETTE >C:\PAL.TXT'
want="0=0,0,0 1=0,0,15 2=15,0,0 3=15,0,15 4=0,15,0 5=0,15,15 6=15,15,0 7=15,15,15
8=0,0,0 9=0,0,15 10=15,0,0 11=15,0,15 12=0,15,0 13=0,15,15 14=15,15,0 15=15,15,15"
got=$(unix "$WORK/c/PAL.TXT" | paste -sd' ' | sed 's/ 8=/\n8=/')
[ "$got" = "$want" ] || fail "the palette after the menu: $got"

# ---- M with a read-only shape file ------------------------------------------
# choose ONLY FILE: the one .MOT of the directory, row 1 of the chooser
choose() {
  cat > "$WORK/m" <<EOF
wait idle
expect page 1/1
key M
wait idle
expect ﾏｳｽ選択
key RETURN
wait idle
expect page 1/1
key ESC
wait idle
key Y
wait exit
expect-exit 0
EOF
  session "$WORK/m"
}
cp "$SRC/demo/MENU/CROSS.MOT" "$WORK/c/MENU/RO.MOT"
chmod a-w "$WORK/c/MENU/RO.MOT"
choose
cmp -s "$WORK/c/MENU/RO.MOT" "$WORK/c/MENU/mouse.dat" || fail "mouse.dat is not the read-only shape"
[ -n "$(find "$WORK/c/MENU/mouse.dat" -perm -u+w)" ] || fail "mouse.dat was left read-only"
[ -z "$(find "$WORK/c/MENU/RO.MOT" -perm -u+w)" ] || fail "the chosen file lost its read-only attribute"
rm -f "$WORK/c/MENU/RO.MOT"
cp "$SRC/demo/MENU/HEART.MOT" "$WORK/c/MENU/NEXT.MOT"
choose
cmp -s "$WORK/c/MENU/NEXT.MOT" "$WORK/c/MENU/mouse.dat" || fail "the next choice did not replace mouse.dat"
# and a mouse.dat that is read-only already is replaced too
chmod a-w "$WORK/c/MENU/mouse.dat"
rm -f "$WORK/c/MENU/NEXT.MOT"
cp "$SRC/demo/MENU/ARROW.MOT" "$WORK/c/MENU/THIRD.MOT"
choose
cmp -s "$WORK/c/MENU/THIRD.MOT" "$WORK/c/MENU/mouse.dat" || fail "a read-only mouse.dat was not replaced"
exit 0
