# pc98 check on a table of broken drives: each case starts from a drive that
# pc98 new made, breaks one thing, and expects exactly the FILE:LINE lines
# and the count (exit 1; 0 for the sound drive). The check never changes the
# drive. Then pc98 new's refusals and pc98 menu's check before the menu.
. "$(dirname "$0")/lib.sh"
BUILT="$(cd "$(dirname "$PC98")" && pwd -P)/dos/PELMO.EXE"
"$PC98" new "$WORK/tpl" > /dev/null || fail "pc98 new failed"
[ -x "$BUILT" ] || { echo "ok (PELMO.EXE not built)"; exit 0; }

# sj FILE LINE...: FILE (on the drive) as Shift-JIS with CR LF.
sj() {
    f=$D/$1; shift
    printf '%s\n' "$@" | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' > "$f"
}
# edit FILE SED-SCRIPT: a sed edit of the drive file's UTF-8 text, written
# back as Shift-JIS with CR LF.
edit() {
    iconv -f CP932 -t UTF-8 "$D/$1" | tr -d '\r' | sed "$2" | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' > "$WORK/edit"
    mv "$WORK/edit" "$D/$1"
}
state() { (cd "$D" && find . -printf '%p %s %T@ %m\n' | sort && find . -type f -exec md5sum {} + | sort); }

cases=0
# case NAME 'SHELL COMMANDS' < expected output (@D@ stands for the drive)
case_() {
    cases=$((cases + 1))
    D=$WORK/case$cases
    cp -a "$WORK/tpl" "$D"
    eval "$2"
    before=$(state)
    set +e
    "$PC98" check "$D" > "$WORK/got" 2> "$WORK/err"
    rc=$?
    set -e
    sed "s|@D@|$D|g" > "$WORK/want"  # @D@: the case's drive
    want_rc=1
    grep -q '^no problems found$' "$WORK/want" && want_rc=0
    if ! cmp -s "$WORK/want" "$WORK/got"; then
        diff "$WORK/want" "$WORK/got" >&2 || true
        fail "$1: check printed other lines"
    fi
    [ "$rc" = "$want_rc" ] || fail "$1: exit $rc, not $want_rc ($(cat "$WORK/err"))"
    [ "$before" = "$(state)" ] || fail "$1: the check changed the drive"
}

case_ "sound drive" ':' <<'X'
no problems found
X
case_ "no PELMO.cfg" 'rm "$D/MENU/PELMO.cfg"' <<'X'
C:\MENU\PELMO.CFG:1: the configuration is missing: the menu then knows none of its files
1 problem found
X
case_ "misnamed menu file" 'mv "$D/MENU/MENU.DAT" "$D/MENU/MENUS.DAT"' <<'X'
C:\MENU\PELMO.CFG:3: menu_dat: C:\MENU\MENU.DAT does not exist
1 problem found
X
case_ "path on a drive not mapped" 'edit MENU/PELMO.cfg "s/^cale_dat:C/cale_dat:D/"' <<'X'
C:\MENU\PELMO.CFG:5: cale_dat: drive D: is not mapped in the session
1 problem found
X
case_ "a directory for a file" 'rm "$D/MENU/FKEY.DAT"; mkdir "$D/MENU/FKEY.DAT"' <<'X'
C:\MENU\PELMO.CFG:4: func_dat: C:\MENU\FKEY.DAT is a directory
1 problem found
X
case_ "key not at the start" 'edit MENU/PELMO.cfg "s/^1menu_no:2/ 1menu_no:2/"' <<'X'
C:\MENU\PELMO.CFG:7: 1menu_no: does not start the line: the value is read from the 10th character on, ':2'
C:\MENU\PELMO.CFG:7: 1menu_no: ':2' is no number: page 1 holds no items
2 problems found
X
case_ "key missing" 'edit MENU/PELMO.cfg "/^30exedat:/d"' <<'X'
C:\MENU\PELMO.CFG:1: no 30exedat: line: everything runs with the same line mode
1 problem found
X
case_ "value too long" 'edit MENU/PELMO.cfg "s/^cale_dat:.*/cale_dat:C:\\\\MENU\\\\CALENDAR\\\\CALE.DAT/"' <<'X'
C:\MENU\PELMO.CFG:5: cale_dat: value is 25 characters: the menu keeps 19, 'C:\MENU\CALENDAR\CA'
C:\MENU\PELMO.CFG:5: cale_dat: a directory on the way to C:\MENU\CALENDAR\CA does not exist
2 problems found
X
case_ "another batch file" 'edit MENU/PELMO.cfg "s/^bat_file:.*/bat_file:C:\\\\MENU\\\\30EXE.DAT/"' <<'X'
C:\MENU\PELMO.CFG:2: bat_file: names C:\MENU\30EXE.DAT, but pc98 menu runs C:\MENU.BAT: the entries would be written into another file and never run
1 problem found
X
case_ "page 1 larger than the menu" 'edit MENU/PELMO.cfg "s/^1menu_no:2/1menu_no:8/"' <<'X'
C:\MENU\PELMO.CFG:7: 1menu_no: 8 items on page 1, but the menu has 2: page 1 shows 6 boxes without an item
1 problem found
X
case_ "no PELMO.EXE in the menu directory" 'rm "$D/MENU/PELMO.EXE"' <<X
C:\MENU.BAT:2: the menu program C:\MENU\PELMO.EXE is missing: PELMO.EXE would then start from Z:\, find no PELMO.cfg and show an empty menu (link it: ln -sf $BUILT @D@/MENU/PELMO.EXE)
1 problem found
X
case_ "a dangling PELMO.EXE link" 'ln -sf "$WORK/gone/PELMO.EXE" "$D/MENU/PELMO.EXE"' <<X
C:\MENU.BAT:2: the menu program C:\MENU\PELMO.EXE is a link to a file that is not there (link it: ln -sf $BUILT @D@/MENU/PELMO.EXE)
1 problem found
X
case_ "no MENU.BAT, a file for the menu directory" 'rm -r "$D/MENU.BAT" "$D/MENU"; : > "$D/MENU"' <<X
C:\MENU.BAT:1: the batch file that starts the menu is missing
C:\MENU.BAT:2: the menu program C:\MENU\PELMO.EXE is missing: PELMO.EXE would then start from Z:\, find no PELMO.cfg and show an empty menu (link it: ln -sf $BUILT @D@/MENU/PELMO.EXE)
C:\MENU\PELMO.CFG:1: the configuration is missing: the menu then knows none of its files
C:\MENU\MOUSE.DAT:1: the mouse cursor shape is missing: the menu uses its built-in arrow
4 problems found
X
case_ "batch file without the menu" 'printf "@echo off\r\nDIR\r\n" > "$D/MENU.BAT"' <<'X'
C:\MENU.BAT:1: does not run PELMO.EXE: the batch file holds the two lines '@echo off' and 'PELMO.EXE'
1 problem found
X
case_ "no work directory" 'rmdir "$D/TMP"' <<'X'
C:\TMP:1: the work directory (TMP) is missing: the menu makes its work files there
1 problem found
X
case_ "LF line ends" 'tr -d "\r" < "$D/MENU/MENU.DAT" > "$WORK/x"; mv "$WORK/x" "$D/MENU/MENU.DAT"' <<'X'
C:\MENU\MENU.DAT:1: the line ends in LF only: the programs need CR LF (convert with: sed 's/$/\r/') (and 12 more lines)
1 problem found
X
case_ "CR line ends" 'tr -d "\n" < "$D/MENU/FKEY.DAT" > "$WORK/x"; mv "$WORK/x" "$D/MENU/FKEY.DAT"' <<'X'
C:\MENU\FKEY.DAT:1: the line ends in CR only: the programs need CR LF (and 6 more lines)
1 problem found
X
case_ "UTF-8 menu file" 'iconv -f CP932 -t UTF-8 "$D/MENU/MENU.DAT" > "$WORK/x"; mv "$WORK/x" "$D/MENU/MENU.DAT"' <<'X'
C:\MENU\MENU.DAT:1: the file is UTF-8: the programs read Shift-JIS (convert with: iconv -f UTF-8 -t CP932)
1 problem found
X
case_ "not Shift-JIS" 'printf "FUNC01 \377\377\r\ndate\r\nFUNC02\r\n" > "$D/MENU/FKEY.DAT"' <<'X'
C:\MENU\FKEY.DAT:1: not valid Shift-JIS (byte FFh at column 8)
1 problem found
X
case_ "binary file" 'printf "TITLE\0\0\0\r\n" > "$D/MENU/MENU.DAT"' <<'X'
C:\MENU\MENU.DAT:1: holds NUL bytes: a binary file, not text
1 problem found
X
case_ "huge file" 'yes "; a memo" | head -n 200000 | sed "s/\$/\r/" > "$D/MENU/CALE.DAT"' <<'X'
C:\MENU\CALE.DAT:1: is 2000000 bytes: far too large for a menu file (checked up to 1 MB)
1 problem found
X
case_ "line too long" 'sj MENU/30EXE.DAT SHUTTER "$(printf "%0130d" 0)" ""' <<'X'
C:\MENU\30EXE.DAT:2: the line is 130 bytes: the programs read 127 and cut the rest
1 problem found
X
case_ "no end markers" 'edit MENU/MENU.DAT "12,13d"' <<'X'
C:\MENU\MENU.DAT:10: a command line after the end-marker SUBMENU line never runs: the last TITLE line (line 8) only ends the menu; is the end marker missing? End the file with 'TITLE WT end' and 'SUBMENU WT end'
C:\MENU\PELMO.CFG:7: 1menu_no: 2 items on page 1, but the menu has 1: page 1 shows 1 box without an item
2 problems found
X
case_ "no SUBMENU end marker" 'edit MENU/MENU.DAT "13d"' <<'X'
C:\MENU\MENU.DAT:12: no SUBMENU line after the last TITLE line (the end marker, never shown): the last entry's commands never run; end the file with 'SUBMENU WT end'
1 problem found
X
case_ "an entry past the end markers" 'edit MENU/MENU.DAT "\$a\\
SUBMENU WT 　もう一つ"' <<'X'
C:\MENU\MENU.DAT:14: an entry after the end markers is never shown (the last TITLE line, line 12, ends the menu)
1 problem found
X
case_ "only the end marker" 'sj MENU/MENU.DAT "TITLE WT end" "SUBMENU WT end"' <<'X'
C:\MENU\MENU.DAT:1: the only TITLE line is the end marker, never shown: the menu has no items (end the file with 'TITLE WT end' and 'SUBMENU WT end' after your items)
C:\MENU\PELMO.CFG:7: 1menu_no: 2 items on page 1, but the menu has 0: page 1 shows 2 boxes without an item
2 problems found
X
case_ "end markers of any form" 'edit MENU/MENU.DAT "12s/.*/TITLE end/;13s/.*/SUBMENU end/"' <<'X'
no problems found
X
case_ "half-width title" 'edit MENU/MENU.DAT "1s/.*/TITLE CN Files/"' <<'X'
C:\MENU\MENU.DAT:1: the title has half-width characters ('F' at byte 1): the menu draws two bytes to a glyph, so they show as other characters; write it in full-width characters, starting with a full-width space
1 problem found
X
case_ "title without the full-width space" 'edit MENU/MENU.DAT "1s/　//"' <<'X'
C:\MENU\MENU.DAT:1: the title does not start with a full-width space: the lamp beside the box covers its first character
1 problem found
X
case_ "title longer than its box" 'edit MENU/MENU.DAT "1s/ファイル/ファイルとディレクトリとディスク/"' <<'X'
C:\MENU\MENU.DAT:1: the title is 38 bytes: its box shows 34 (17 full-width characters)
1 problem found
X
case_ "half-width entry" 'edit MENU/MENU.DAT "2s/　ファイルの一覧/ ls -l/"' <<'X'
C:\MENU\MENU.DAT:2: the entry has half-width characters (' ' at byte 1): the menu draws two bytes to a glyph, so they show as other characters; write it in full-width characters, starting with a full-width space
1 problem found
X
case_ "unknown colour" 'edit MENU/MENU.DAT "5s/WT/WH/"' <<'X'
C:\MENU\MENU.DAT:5: colour 'WH' is none of BL RD MG GR CN YL WT: it is drawn in the colour of the text before it
1 problem found
X
case_ "the word TITLE in a command line" 'edit MENU/MENU.DAT "3s/.*/echo TITLE/"' <<'X'
C:\MENU\MENU.DAT:3: holds the word TITLE but does not start with it: it is read as a TITLE line all the same (command lines must not hold TITLE, SUBMENU or FUNC)
1 problem found
X
case_ "eleven entries" 'edit MENU/MENU.DAT "9{p;p;p;p;p;p;p;p;p;p}"' <<'X'
C:\MENU\MENU.DAT:8: the item has 11 entries: a submenu shows 10
1 problem found
X
case_ "label longer than its box" 'edit MENU/FKEY.DAT "4s/LS/LISTING/"' <<'X'
C:\MENU\FKEY.DAT:4: the label 'LISTING' is 7 bytes: its box holds 6 (the next label covers the rest)
1 problem found
X
case_ "the word FUNC in a command line" 'edit MENU/FKEY.DAT "2s/.*/echo FUNCTION/"' <<'X'
C:\MENU\FKEY.DAT:2: holds the word FUNC but does not start with it: it starts a new key all the same, and every key after it moves by one
C:\MENU\FKEY.DAT:4: FUNC02 is FUNC line 3: the keys go by the order of the FUNC lines, so this is key 3
C:\MENU\FKEY.DAT:7: FUNC03 is FUNC line 4: the keys go by the order of the FUNC lines, so this is key 4
3 problems found
X
case_ "no FUNC end marker" 'edit MENU/FKEY.DAT "7d"' <<'X'
C:\MENU\FKEY.DAT:4: the last FUNC line only ends the key before it: its commands never run (add an end-marker line such as 'FUNC03')
1 problem found
X
case_ "end marker with a label" 'edit MENU/FKEY.DAT "7s/.*/FUNC03 end of the keys/"' <<'X'
C:\MENU\FKEY.DAT:7: the last FUNC line ends the keys but is key 3 all the same: its label 'end of the' shows on f.3, which does nothing (leave the label out: 'FUNC03')
1 problem found
X
case_ "end marker of thirty keys" 'for n in $(seq 1 30); do printf "FUNC%02d K%d\r\nVER\r\n" $n $n; done > "$D/MENU/FKEY.DAT"; printf "FUNC31 end\r\n" >> "$D/MENU/FKEY.DAT"' <<'X'
no problems found
X
case_ "more than 31 FUNC lines" 'for n in $(seq 1 32); do printf "FUNC%02d K%d\r\nVER\r\n" $n $n; done > "$D/MENU/FKEY.DAT"' <<'X'
C:\MENU\FKEY.DAT:63: more than 31 FUNC lines: the keys end at 30 (CTRL+f.10) and the 31st FUNC line ends them; this one and those after it are never used
1 problem found
X
case_ "calendar lines the menu skips or misreads" 'sj MENU/CALE.DAT "; memos" "2026/13/01&no such month" "****/02/30&no such day" "****/**/x1&no day" "****/05/05?odd mark" "2026/5/06&one-digit month" "memo 2026/05/06&date inside" "****/**/25&$(printf "%030d" 0)" "; calendar"' <<'X'
C:\MENU\CALE.DAT:2: month 13 is not 01-12: the line is never shown
C:\MENU\CALE.DAT:3: month 02 has no day 30: the line is never shown
C:\MENU\CALE.DAT:4: the day 'x1' is not 01-31 in two characters (05 or ' 5') after the date: the line is skipped
C:\MENU\CALE.DAT:5: the mark '?' is none of & ! % $ ( ): the day takes the colour of the line before
C:\MENU\CALE.DAT:6: looks like a date but is not YYYY/MM/DD, ****/MM/DD or ****/**/DD (the month in two digits): the line is never shown
C:\MENU\CALE.DAT:7: the date does not start the line: the menu reads the day and mark from the 9th character, here '6/0'
C:\MENU\CALE.DAT:8: the text is 30 bytes: the calendar shows 28
7 problems found
X
case_ "line-mode entry after the empty line" 'sj MENU/30EXE.DAT SHUTTER "" DASUK ""' <<'X'
C:\MENU\30EXE.DAT:3: the empty line 2 ends the list: 'DASUK' is never read
1 problem found
X
case_ "cursor numbers out of their fields" 'edit MENU/mouse.dat "3s/^  32768/32768  /"' <<'X'
C:\MENU\MOUSE.DAT:3: column 1 separates the fields and is not read: the numbers stand in columns 2-7, 9-14, 16-21, ... (right-aligned, as the demo's)
1 problem found
X
case_ "cursor shape short of lines" 'edit MENU/mouse.dat "5,6d"' <<'X'
C:\MENU\MOUSE.DAT:4: a cursor shape has 6 lines, this one 4: the missing ones read as 0 (colour 0, empty rows)
1 problem found
X
case_ "cursor colour and field" 'edit MENU/mouse.dat "1s/^14/red/;4s/  3840 /  ---- /"' <<'X'
C:\MENU\MOUSE.DAT:1: no colour number at the start of the line: read as colour 0
C:\MENU\MOUSE.DAT:4: field 6 (columns 37-42) holds no number: read as 0
2 problems found
X
case_ "a .MOT shape" 'sj MENU/BIG.MOT 14 15' <<'X'
C:\MENU\BIG.MOT:2: a cursor shape has 6 lines, this one 2: the missing ones read as 0 (colour 0, empty rows)
1 problem found
X
case_ "no mouse.dat" 'rm "$D/MENU/mouse.dat"' <<'X'
C:\MENU\MOUSE.DAT:1: the mouse cursor shape is missing: the menu uses its built-in arrow
1 problem found
X
if [ "$(id -u)" != 0 ]; then  # root reads any file
case_ "unreadable file" 'chmod 000 "$D/MENU/CALE.DAT"' <<'X'
C:\MENU\CALE.DAT:1: cannot be read: Permission denied
1 problem found
X
chmod 644 "$D/MENU/CALE.DAT"
fi

# Command lines run as batch lines: a "%" that is no "%%", "%0"-"%9" or
# "%NAME%" is lost, and "date" with a host date's arguments is the
# interpreter's own DATE. "%PATH%" and a plain "date" are sound.
case_ "percent signs and date in command lines" \
  'edit MENU/MENU.DAT "3s/.*/echo %PATH% 50%/; 6s/.*/date +%Y-%m-%d/; 10s/.*/date -u/"; edit MENU/FKEY.DAT "5s/.*/ls %1 | grep 100%/"' <<'X'
C:\MENU\MENU.DAT:3: '%' starts a batch variable: the line runs as 'echo %PATH% 50'; write %% for a percent sign ('echo %PATH% 50%%')
C:\MENU\MENU.DAT:6: '%' starts a batch variable: the line runs as 'date +m-d'; write %% for a percent sign ('date +%%Y-%%m-%%d')
C:\MENU\MENU.DAT:6: 'date' is the command interpreter's own DATE (its names are in any case), which takes '+%%Y-%%m-%%d' for a new date and asks for one: write 'env date +%%Y-%%m-%%d' for the host's date
C:\MENU\MENU.DAT:10: 'date' is the command interpreter's own DATE (its names are in any case), which takes '-u' for a new date and asks for one: write 'env date -u' for the host's date
C:\MENU\FKEY.DAT:5: '%' starts a batch variable: the line runs as 'ls  | grep 100' (%1 is an argument of the batch file, which has none); write %% for a percent sign ('ls %%1 | grep 100%%')
5 problems found
X

# The words are found in upper case only: a "title", "Submenu" or "func02"
# line is a command line of the entry or key before it.
case_ "TITLE, SUBMENU and FUNC not in upper case" \
  'edit MENU/MENU.DAT "8s/^TITLE/title/; 2s/^SUBMENU/Submenu/"; edit MENU/FKEY.DAT "4s/^FUNC/func/"' <<'X'
C:\MENU\MENU.DAT:2: 'Submenu' is no SUBMENU line (the word counts in upper case only): the line belongs to no entry and never runs; write SUBMENU
C:\MENU\MENU.DAT:8: 'title' is no TITLE line (the word counts in upper case only): the line is a command of the entry before it; write TITLE
C:\MENU\FKEY.DAT:4: 'func02' is no FUNC line (the word counts in upper case only): the line is a command of the key before it; write FUNC02
C:\MENU\FKEY.DAT:7: FUNC03 is FUNC line 2: the keys go by the order of the FUNC lines, so this is key 2
C:\MENU\PELMO.CFG:7: 1menu_no: 2 items on page 1, but the menu has 1: page 1 shows 1 box without an item
5 problems found
X

# A byte-order mark that an editor put before the first line: the programs
# read its three bytes as text of that line (the first TITLE's colour and
# text columns move); said once, and the rest checked as it stands.
case_ "byte-order marks" \
  'for f in MENU/MENU.DAT MENU/PELMO.cfg; do (printf "\357\273\277"; cat "$D/$f") > "$WORK/x"; mv "$WORK/x" "$D/$f"; done' <<'X'
C:\MENU\PELMO.CFG:1: the file starts with a byte-order mark (EF BB BF, as some editors begin UTF-8): the programs read it as text of the first line; remove it (sed -i '1s/^\xEF\xBB\xBF//' FILE)
C:\MENU\MENU.DAT:1: the file starts with a byte-order mark (EF BB BF, as some editors begin UTF-8): the programs read it as text of the first line; remove it (sed -i '1s/^\xEF\xBB\xBF//' FILE)
2 problems found
X

# A key's label is read from the 8th character: FUNC, two digits and a
# blank come first.
case_ "FUNC lines whose label starts elsewhere" 'edit MENU/FKEY.DAT "1s/FUNC01/FUNC1/; 4s/FUNC02 /FUNC02/"' <<'X'
C:\MENU\FKEY.DAT:1: the label is read from the 8th character on, so it is 'ATE': write FUNC, two digits, a blank and the label ('FUNC01 DATE')
C:\MENU\FKEY.DAT:4: the label is read from the 8th character on, so it is 'S': write FUNC, two digits, a blank and the label ('FUNC02 LS')
2 problems found
X

# Other drives given with --drive are where PELMO.cfg may point.
D=$WORK/case-d; cp -a "$WORK/tpl" "$D"; mkdir "$WORK/d"; cp "$D/MENU/CALE.DAT" "$WORK/d/CALE.DAT"
edit MENU/PELMO.cfg "s/^cale_dat:.*/cale_dat:D:\\\\CALE.DAT/"
"$PC98" check --drive D="$WORK/d" "$D" > "$WORK/got" || fail "check with --drive D: found: $(cat "$WORK/got")"

# Could not run: exit 2, a message, no count.
set +e
"$PC98" check "$WORK/nowhere" > "$WORK/got" 2> "$WORK/err"; rc=$?
set -e
[ "$rc" = 2 ] && [ ! -s "$WORK/got" ] && grep -q 'is no directory' "$WORK/err" || fail "check of no directory: exit $rc"

# pc98 new refuses a directory that is not empty and touches nothing; an
# empty one is made a drive.
mkdir "$WORK/full"; echo mine > "$WORK/full/MENU.BAT"
set +e
"$PC98" new "$WORK/full" 2> "$WORK/err"; rc=$?
set -e
[ "$rc" = 2 ] && grep -q 'not empty' "$WORK/err" || fail "pc98 new on a full directory: exit $rc"
[ "$(cat "$WORK/full/MENU.BAT")" = mine ] && [ "$(ls "$WORK/full")" = MENU.BAT ] || fail "pc98 new changed a full directory"
mkdir "$WORK/empty"
"$PC98" new "$WORK/empty" > /dev/null || fail "pc98 new on an empty directory failed"
[ "$(readlink "$WORK/empty/MENU/PELMO.EXE")" = "$BUILT" ] || fail "the new drive's PELMO.EXE links to $(readlink "$WORK/empty/MENU/PELMO.EXE")"
# Every file of the new drive is Shift-JIS with CR LF.
for f in MENU.BAT MENU/PELMO.cfg MENU/MENU.DAT MENU/FKEY.DAT MENU/30EXE.DAT MENU/mouse.dat MENU/QK.def MENU/PELMO.def; do
    [ "$(tr -d '\r' < "$WORK/empty/$f" | wc -c)" -lt "$(wc -c < "$WORK/empty/$f")" ] || fail "$f has no CR"
    [ -z "$(sed 's/\r$//' "$WORK/empty/$f" | tr -d -c '\r\n' | tr -d '\n')" ] || fail "$f has a CR not before LF"
done
[ "$(iconv -f CP932 -t UTF-8 "$WORK/empty/MENU/MENU.DAT" | sed -n 1p)" = "$(printf 'TITLE CN 　１．ファイル\r')" ] || fail "MENU.DAT is not Shift-JIS"
[ ! -s "$WORK/empty/MENU/CALE.DAT" ] || fail "the calendar is not empty"

# Every subcommand has its --help.
for c in new check menu demo; do
    "$PC98" $c --help > "$WORK/help" || fail "pc98 $c --help exit $?"
    grep -q "^usage: pc98 $c" "$WORK/help" || fail "pc98 $c --help: $(head -1 "$WORK/help")"
done

# pc98 menu checks first, shows the problems on standard error and starts
# the menu all the same.
D=$WORK/menu; cp -a "$WORK/tpl" "$D"; edit MENU/MENU.DAT "1s/　//"
printf 'wait idle\nexpect page 1/1\nkey ESC\nwait idle\nkey Y\nwait exit\nexpect-exit 0\n' > "$WORK/script"
"$PC98" menu --display none --script "$WORK/script" "$D" 2> "$WORK/err" || fail "pc98 menu ended with $? ($(cat "$WORK/err"))"
grep -q '^C:\\MENU\\MENU.DAT:1: the title does not start with a full-width space' "$WORK/err" || fail "pc98 menu did not show the problem: $(cat "$WORK/err")"
grep -q "1 problem in the menu drive" "$WORK/err" || fail "pc98 menu did not count: $(cat "$WORK/err")"
# A configuration that names no batch file (empty here) leaves the menu
# nothing to write back: ESC and Y still end it, instead of a menu that
# cannot be left.
D=$WORK/nocfg; cp -a "$WORK/tpl" "$D"; : > "$D/MENU/PELMO.cfg"
printf 'wait idle\nexpect PELMO Works\nkey ESC\nwait idle\nkey Y\nwait exit\nexpect-exit 0\n' > "$WORK/quit"
"$PC98" menu --display none --script "$WORK/quit" --timeout 10 "$D" 2> "$WORK/err" ||
    fail "a menu without a batch file did not quit: $? ($(tail -1 "$WORK/err"))"
[ "$(unix "$D/MENU.BAT")" = "$(printf '@echo off\nPELMO.EXE')" ] || fail "MENU.BAT changed: $(cat "$D/MENU.BAT")"
echo "ok ($cases drives)"
