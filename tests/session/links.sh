# Host links and read-only drives in a whole session: on the layout
# `pc98 demo` makes (C:\MENU\PELMO.EXE a link to the built program), no
# redirection of an internal or a host command writes through a link out of
# the drive, and running through a link still works. Shift-JIS names whose
# second byte is 5Ch and the DOS devices behave as on DOS.
. "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/c/MENU" "$WORK/prog" "$WORK/out" "$WORK/bin"
printf 'built program' > "$WORK/prog/PELMO.EXE"
printf 'outside' > "$WORK/out/F.TXT"
ln -s "$WORK/prog/PELMO.EXE" "$WORK/c/MENU/PELMO.EXE"
ln -s "$TDRIVE/SAY.EXE" "$WORK/c/MENU/SAY.EXE"
ln -s "$WORK/out" "$WORK/c/OUT"
dosfile "$WORK/c/IN.TXT" "inside"
# 表 is 95h 5Ch, ソ 83h 5Ch.
hyou=$(printf '\225\134')
so=$(printf '\203\134')
dosfile "$WORK/c/LINKS.BAT" \
  "@echo off" \
  "ECHO x > C:\\MENU\\PELMO.EXE" \
  "ECHO x >> MENU\\PELMO.EXE" \
  "printf x > MENU\\PELMO.EXE" \
  "printf x >> OUT\\F.TXT" \
  "ECHO x > OUT\\NEW.TXT" \
  "MENU\\SAY linked-run-works" \
  "ECHO one > $hyou.TXT" \
  "ECHO two > $so" \
  "TYPE $hyou.TXT" \
  "DIR $hyou.TXT" \
  "ECHO printed > PRN" \
  "ECHO gone > COM1" \
  "ECHO gone > C:\\MENU\\AUX.TXT" \
  "ECHO end of links"
cat > "$WORK/bin/lp" <<EOF
#!/bin/sh
cat >> "$WORK/lp-got"
EOF
chmod +x "$WORK/bin/lp"
cat > "$WORK/script" <<EOS2
wait exit
expect end of links
expect linked-run-works
expect File creation error - C:\\MENU\\PELMO.EXE
expect File creation error - MENU\\PELMO.EXE
expect File creation error - OUT\\NEW.TXT
expect File creation error - OUT\\F.TXT
expect-not File not found
screen $WORK/screen.txt
EOS2
PATH="$WORK/bin:$PATH" run --script "$WORK/script" -- LINKS.BAT || { cat "$WORK/screen.txt" 2>/dev/null; fail "session ended with $?"; }
[ "$(cat "$WORK/prog/PELMO.EXE")" = "built program" ] || fail "the linked program changed: $(cat "$WORK/prog/PELMO.EXE")"
[ "$(ls "$WORK/out")" = "F.TXT" ] || fail "outside directory: $(ls "$WORK/out")"
[ "$(cat "$WORK/out/F.TXT")" = "outside" ] || fail "outside file changed"
# The host names are the UTF-8 spellings.
[ "$(unix "$WORK/c/表.TXT")" = "one" ] || fail "表.TXT: $(ls "$WORK/c")"
[ -f "$WORK/c/ソ" ] || fail "no file ソ: $(ls "$WORK/c")"
[ ! -e "$WORK/c/$(printf '\203')" ] || fail "a file named with the lone lead byte"
grep -q "one" "$WORK/screen.txt" || fail "TYPE 表.TXT showed nothing"
grep -q "表.*TXT" "$WORK/screen.txt" || fail "DIR did not list 表.TXT"
[ "$(cat "$WORK/lp-got")" = "printed" ] || fail "printer got: $(cat "$WORK/lp-got" 2>/dev/null)"
for f in COM1 MENU/AUX.TXT PRN; do [ ! -e "$WORK/c/$f" ] || fail "device $f became a host file"; done
echo ok
