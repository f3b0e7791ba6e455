# pc98 demo: the demo drive is copied into the data directory, the menu
# directory gets its PELMO.EXE as a link to the built one, and the session
# starts C:\MENU.BAT (the menu). A file the user changed survives the next
# start; a deleted one comes back.
. "$(dirname "$0")/lib.sh"
DRIVE="$XDG_DATA_HOME/pc98menu/C"
BUILT="$(dirname "$PC98")/dos/PELMO.EXE"
printf 'wait idle\nexpect-not Bad command\nexpect-not Batch file missing\n' > "$WORK/script"
"$PC98" demo --display none --script "$WORK/script" || fail "first demo session ended with $?"
[ -f "$DRIVE/MENU.BAT" ] || fail "MENU.BAT not laid out"
[ -d "$DRIVE/TMP" ] || fail "no work directory"
if [ -x "$BUILT" ]; then
    [ -L "$DRIVE/MENU/PELMO.EXE" ] || fail "PELMO.EXE is no link"
    [ "$(readlink "$DRIVE/MENU/PELMO.EXE")" = "$BUILT" ] || fail "PELMO.EXE links to $(readlink "$DRIVE/MENU/PELMO.EXE")"
fi
printf 'my own menu\r\n' > "$DRIVE/MENU/MENU.DAT"
rm "$DRIVE/MENU/README.TXT"
"$PC98" demo --display none --script "$WORK/script" || fail "second demo session ended with $?"
[ "$(cat "$DRIVE/MENU/MENU.DAT")" = "$(printf 'my own menu\r')" ] || fail "the user's MENU.DAT was overwritten"
[ -f "$DRIVE/MENU/README.TXT" ] || fail "a deleted demo file did not come back"
echo ok
