# The menu's whole cycle on a copy of the demo drive, as a user runs it:
# an entry that runs a host command, a function key, TAB on the main menu
# and in a submenu, W and K open the editor at the right line and the menu
# comes back with the edit compiled, S runs SHUTTER until a key, ESC and
# yes end with the two-line batch file. After every return the menu shows
# the item that was highlighted (the remembered item).
. "$(dirname "$0")/lib.sh"
: "${PNGTOOL:?}"
OUT=$WORK/out
mkdir -p "$OUT"
DRIVE=$XDG_DATA_HOME/pc98menu/C
MENU=$DRIVE/MENU

# The first start lays the demo drive out; quitting leaves it clean.
printf 'wait idle\nexpect page 1/2\nkey ESC\nwait idle\nkey Y\nwait exit\nexpect-exit 0\n' > "$WORK/s0"
"$PC98" demo --display none --script "$WORK/s0" || fail "the first demo session ended with $?"
[ -f "$MENU/MENU.DAT" ] || fail "the demo drive was not laid out"

sj() { printf '%s' "$1" | iconv -f UTF-8 -t SHIFT_JIS; }
# A test item, inserted as the third item of the menu: its first entry runs
# a host command that writes a file, the second one a DOS command.
{
  sj 'TITLE YL 　試験の項目'; printf '\r\n'
  sj 'SUBMENU WT 　ホストのコマンド'; printf '\r\n'
  # (">" would be the interpreter's redirection, as on DOS, quotes or not)
  printf "sh -c 'echo ran | tee -a marker'\r\n"
  sj 'SUBMENU CN 　二番目の項目'; printf '\r\n'
  printf 'ECHO second\r\n'
} > "$WORK/item"
LC_ALL=C awk -v item="$WORK/item" '
  /TITLE/ { n++; if (n == 3) { while ((getline l < item) > 0) print l } }
  { print }' "$MENU/MENU.DAT" > "$WORK/menu.dat"
cp "$WORK/menu.dat" "$MENU/MENU.DAT"
# Function key f.5 runs a host command that writes another file.
LC_ALL=C awk '
  /FUNC/ { n++; print; if (n == 5) printf "sh -c %cecho fkey | tee -a fmarker%c\r\n", 39, 39; next }
  n != 5 { print }' "$MENU/FKEY.DAT" > "$WORK/fkey.dat"
cp "$WORK/fkey.dat" "$MENU/FKEY.DAT"
# What the editor will find on its lines (1-based line numbers).
item3_line=$(LC_ALL=C grep -an TITLE "$MENU/MENU.DAT" | sed -n 3p | cut -d: -f1)
entry2_line=$(LC_ALL=C grep -an SUBMENU "$MENU/MENU.DAT" | LC_ALL=C awk -F: -v t="$item3_line" '$1 > t' | sed -n 2p | cut -d: -f1)
cale_line=$(LC_ALL=C grep -an calendar "$MENU/CALE.DAT" | sed -n 1p | cut -d: -f1)
key12_line=$(LC_ALL=C grep -an FUNC "$MENU/FKEY.DAT" | sed -n 12p | cut -d: -f1)

# The editor records its arguments; when asked to (a file with the new
# line), it replaces the line it was opened at, as a user would.
{ sj 'TITLE YL 　編集した項目'; printf '\r'; } > "$WORK/newtitle"
cat > "$WORK/ed.sh" <<EOF
#!/bin/sh
echo "\$*" >> "$WORK/editor.log"
if [ -f "$WORK/edit-next" ]; then
    n=\${1#+}
    LC_ALL=C awk -v n="\$n" -v f="$WORK/edit-next" 'NR == n { getline l < f; print l; next } { print }' "\$2" > "$WORK/edited"
    cat "$WORK/edited" > "\$2"
    rm -f "$WORK/edit-next"
fi
EOF
chmod +x "$WORK/ed.sh"
cp "$WORK/newtitle" "$WORK/edit-next"
export VISUAL="$WORK/ed.sh" EDITOR=
# The editor writes Shift-JIS: in the C locale ELIS gives it the file itself
# (the copy in the user's encoding is tested in elis.sh).
export LC_ALL=C

cat > "$WORK/s1" <<EOF
wait idle
snapshot $OUT/start.png
# item 3, its first entry: the host command runs, the menu comes back
key 3 RETURN
wait idle
snapshot $OUT/submenu.png
key RETURN
wait idle
expect page 1/2
snapshot $OUT/after-entry.png
# f.5 with item 3 highlighted
key F5
wait idle
expect page 1/2
snapshot $OUT/after-fkey.png
# TAB: the editor at item 3's TITLE line changes its title
key TAB
wait idle
expect page 1/2
snapshot $OUT/after-tab.png
# TAB in item 3's submenu on its second entry
key RETURN
wait idle
key DOWN TAB
wait idle
expect page 1/2
snapshot $OUT/after-subtab.png
# W: the calendar file at its memo part
key W
wait idle
expect page 1/2
# K and SHIFT+f.2: the function-key file at key 12's line
key K
wait idle
expect any function key!
key S-F2
wait idle
expect page 1/2
snapshot $OUT/after-k.png
# S: the screen saver runs until a key
key S
wait idle
wait 2 s
snapshot $OUT/shutter.png
screen $OUT/shutter.txt
key SPACE
wait idle
expect page 1/2
snapshot $OUT/after-shutter.png
key ESC
wait idle
expect メニューを終了しますか？
key Y
wait exit
expect-exit 0
EOF
"$PC98" demo --display none --script "$WORK/s1" || fail "the cycle's session ended with $?"

# The host commands ran once each, in the drive's root (the batch file's
# directory).
[ "$(cat "$DRIVE/marker" 2>/dev/null)" = ran ] || fail "the entry's host command: marker holds '$(cat "$DRIVE/marker" 2>/dev/null)'"
[ "$(cat "$DRIVE/fmarker" 2>/dev/null)" = fkey ] || fail "f.5's host command: fmarker holds '$(cat "$DRIVE/fmarker" 2>/dev/null)'"
# The editor was opened four times, each at its line.
printf '+%s %s\n' "$item3_line" "$MENU/MENU.DAT" "$entry2_line" "$MENU/MENU.DAT" \
  "$cale_line" "$MENU/CALE.DAT" "$key12_line" "$MENU/FKEY.DAT" > "$WORK/editor.want"
cmp -s "$WORK/editor.log" "$WORK/editor.want" ||
  fail "the editor was started as
$(cat "$WORK/editor.log")
instead of
$(cat "$WORK/editor.want")"
[ "$(LC_ALL=C sed -n "${item3_line}p" "$MENU/MENU.DAT")" = "$(cat "$WORK/newtitle")" ] || fail "the edit is not in MENU.DAT"
# The end: the two-line batch file, no work files, the remembered item 3.
[ "$(unix "$DRIVE/MENU.BAT")" = "$(printf '@echo off\nPELMO.EXE')" ] || fail "MENU.BAT: $(unix "$DRIVE/MENU.BAT")"
[ -z "$(ls "$DRIVE/TMP")" ] || fail "work files left: $(ls "$DRIVE/TMP")"
[ "$(od -An -tu1 "$MENU/MENU.MEM" | tr -d ' ')" = 3 ] || fail "MENU.MEM: $(od -An -tu1 "$MENU/MENU.MEM")"

# The pictures. The highlighted box has its lamp on and its own fill: the
# colours are taken from the first picture, where item 1 is highlighted.
px() { "$PNGTOOL" pixel "$1" "$2" "$3"; }
lamp() { px "$1" 314 $((32 * $2 + 25)); }   # inside lamp n
fill() { px "$1" 585 $((32 * $2 + 24)); }   # box n right of its text
lamp_on=$(lamp "$OUT/start.png" 1) lamp_off=$(lamp "$OUT/start.png" 2)
fill_on=$(fill "$OUT/start.png" 1) fill_off=$(fill "$OUT/start.png" 2)
[ "$lamp_on" != "$lamp_off" ] && [ "$fill_on" != "$fill_off" ] || fail "start.png: item 1 does not look highlighted"
# highlighted PICTURE N: box N of the page is highlighted, boxes 1-8 else not.
highlighted() {
    for b in 1 2 3 4 5 6 7 8; do
        if [ "$b" = "$2" ]; then l=$lamp_on f=$fill_on; else l=$lamp_off f=$fill_off; fi
        [ "$(lamp "$1" "$b")" = "$l" ] && [ "$(fill "$1" "$b")" = "$f" ] ||
            fail "$(basename "$1"): box $b (lamp $(lamp "$1" "$b"), fill $(fill "$1" "$b")), expected item $2 highlighted"
    done
}
highlighted "$OUT/start.png" 1
for p in after-entry after-fkey after-tab after-subtab after-k after-shutter; do highlighted "$OUT/$p.png" 3; done
# The submenu: entry 1 lit, in boxes of another colour than the main menu's.
[ "$(lamp "$OUT/submenu.png" 1)" = "$lamp_on" ] || fail "submenu.png: entry 1 not lit"
[ "$(fill "$OUT/submenu.png" 2)" != "$fill_off" ] || fail "submenu.png: no submenu boxes"
# The screen saver had the screen: its clock and caption, no menu.
grep -q '時刻 [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "$OUT/shutter.txt" || fail "SHUTTER's caption is not on the screen"
! grep -q 'page 1/2' "$OUT/shutter.txt" || fail "the menu is still on the screen under SHUTTER"

# The edited title: item 3's box changed (the other boxes did not), and it
# is drawn exactly as a menu that had the new title from the start draws it.
box() { echo 300 $((32 * $1 + 10)) 598 $((32 * $1 + 38)); }
[ "$("$PNGTOOL" diff "$OUT/after-fkey.png" "$OUT/after-tab.png" $(box 3))" -gt 50 ] || fail "item 3 looks the same after the edit"
for b in 1 2 4 5 6 7 8; do
    [ "$("$PNGTOOL" diff "$OUT/after-fkey.png" "$OUT/after-tab.png" $(box $b))" = 0 ] || fail "box $b changed with item 3's edit"
done
mkdir -p "$WORK/ref"
cp -r "$XDG_DATA_HOME/pc98menu" "$WORK/ref/"
printf 'wait idle\nsnapshot %s\n' "$OUT/ref.png" > "$WORK/s2"
XDG_DATA_HOME=$WORK/ref "$PC98" demo --display none --script "$WORK/s2" || fail "the reference session ended with $?"
[ "$("$PNGTOOL" diff "$OUT/ref.png" "$OUT/after-tab.png" $(box 3))" = 0 ] || fail "the edited title is not drawn as the menu draws it"
echo ok
