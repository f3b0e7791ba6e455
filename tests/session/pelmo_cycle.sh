# The menu's batch cycle: the batch file runs PELMO.EXE, an entry is chosen,
# the batch file then holds the entry's commands between MOVBAT and DASUK
# /GCLS and its own name, the interpreter runs them and starts the menu
# again, and ESC answered with yes leaves the two-line batch file.
. "$(dirname "$0")/lib.sh"
DOS=$(dirname "$PC98")/dos
mkdir -p "$WORK/c/MENU" "$WORK/c/TMP"
menu_drive "$WORK/c" 2
dosfile "$WORK/c/MENU/MENU.DAT" \
  "TITLE CN one" \
  "SUBMENU WT first" \
  "ECHO the first entry" \
  "ECHO and its second line" \
  "SUBMENU WT second" \
  "ECHO SECOND ENTRY RAN" \
  "TYPE C:\\MENU.BAT" \
  "PAUSE" \
  "TITLE CN two" \
  "SUBMENU WT third" \
  "ECHO third" \
  "TITLE CN end" \
  "SUBMENU WT end"
dosfile "$WORK/c/MENU/FKEY.DAT" "FUNC01 ONE" "ECHO F1" "FUNC"
dosfile "$WORK/c/MENU/30EXE.DAT" ""
# The DOS path finds PELMO.EXE in C:\MENU, as the user installs it.
cat > "$WORK/script" <<'EOF'
wait idle
expect page 1/1
expect retract OK
# item 1, its second entry
key RETURN
wait idle
key DOWN RETURN
wait idle
# the interpreter runs the handed-off lines: the batch file shows itself
expect SECOND ENTRY RAN
expect MOVBAT /U >NUL
expect ECHO SECOND ENTRY RAN
expect DASUK /GCLS
expect C:\MENU.BAT
expect-not the first entry
# after PAUSE: DASUK /GCLS, then the batch file starts the menu again
key SPACE
wait idle
expect page 1/1
expect-not SECOND ENTRY RAN
key ESC
wait idle
key Y
wait exit
expect-exit 0
EOF
"$PC98" --display none --drive C="$WORK/c" --env 'TMP=C:\TMP' --env 'PATH=C:\MENU' \
  --script "$WORK/script" --timeout 60 -- 'C:\MENU.BAT' || fail "the cycle's script ended with $?"
# The batch file is back in its two-line form, the work files are gone, and
# the remembered item is one byte.
[ "$(unix "$WORK/c/MENU.BAT")" = "$(printf '@echo off\nPELMO.EXE')" ] || fail "MENU.BAT: $(unix "$WORK/c/MENU.BAT")"
[ -z "$(ls "$WORK/c/TMP")" ] || fail "work files left: $(ls "$WORK/c/TMP")"
ls "$WORK/c" | grep -qi '^MENU\.BAK$' && fail "the batch file's backup is left"
[ "$(od -An -tu1 "$WORK/c/MENU/MENU.MEM" | tr -d ' ')" = 1 ] || fail "MENU.MEM: $(od -An -tu1 "$WORK/c/MENU/MENU.MEM")"
exit 0
