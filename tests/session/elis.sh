# ELIS in the user's encoding: the editor gets a copy of the Shift-JIS file in
# the locale's encoding with LF line ends, at the right line; a changed copy
# comes back as Shift-JIS with CR LF, an unchanged one changes nothing (not
# the time stamp either), and text Shift-JIS cannot hold leaves the file as it
# was, the user's copy kept beside it under the name the message gives.
. "$(dirname "$0")/lib.sh"
"$PC98" new "$WORK/d" > /dev/null || fail "pc98 new failed"
M=$WORK/d/MENU/MENU.DAT
touch -d '2001-02-03 04:05:06' "$M"
cp -p "$M" "$WORK/orig"
mkdir -p "$WORK/bin"

# The editors: each notes its line argument and what it got, then edits.
cat > "$WORK/bin/change" <<EOS
#!/bin/sh
printf '%s\n' "\$1" > "$WORK/line-arg"
cp "\$2" "$WORK/got-copy"
# The text in the encoding the editor works in (ENC).
from=\$(printf 'ファイルの一覧' | iconv -f UTF-8 -t "\$ENC")
to=\$(printf 'ファイルの一覧（詳しく）' | iconv -f UTF-8 -t "\$ENC")
sed -i "s/\$from/\$to/" "\$2"
EOS
cat > "$WORK/bin/same" <<EOS
#!/bin/sh
cp "\$2" "$WORK/got-copy"
# Written again as editors do on save: the same text, a new time stamp.
cat "\$2" > "\$2.new" && mv "\$2.new" "\$2"
EOS
cat > "$WORK/bin/hangul" <<EOS
#!/bin/sh
sed -i '3s/.*/echo 한국어/' "\$2"
EOS
chmod +x "$WORK/bin/change" "$WORK/bin/same" "$WORK/bin/hangul"
printf 'wait exit\nexpect-exit 0\n' > "$WORK/script"
elis() {  # elis EDITOR LOCALE [ENCODING]: ELIS on MENU.DAT at line 2
    ENC=${3:-UTF-8} VISUAL="$WORK/bin/$1" LC_ALL=$2 "$PC98" --display none --drive C="$WORK/d" --script "$WORK/script" \
        -- 'ELIS C:\MENU\MENU.DAT+2'
}
utf8_menu() { iconv -f CP932 -t UTF-8 "$M"; }

# Unchanged: nothing changes, not even the time stamp.
elis same C.UTF-8 || fail "unchanged edit: session ended with $?"
cmp -s "$M" "$WORK/orig" || fail "an unchanged copy changed the file"
[ "$(stat -c %Y "$M")" = "$(stat -c %Y "$WORK/orig")" ] || fail "an unchanged copy changed the time stamp"
# The editor's copy was UTF-8 with LF line ends, line for line.
[ "$(cat "$WORK/got-copy")" = "$(iconv -f CP932 -t UTF-8 "$WORK/orig" | tr -d '\r')" ] || fail "the copy is not the file in UTF-8 with LF"
! grep -q "$(printf '\r')" "$WORK/got-copy" || fail "the copy has CRs"
[ "$(sed -n 2p "$WORK/got-copy")" = "SUBMENU WT 　ファイルの一覧" ] || fail "line 2 of the copy: $(sed -n 2p "$WORK/got-copy")"

# Changed in UTF-8: back in Shift-JIS with CR LF, only line 2 differs.
elis change C.UTF-8 || fail "changed edit: session ended with $?"
[ "$(cat "$WORK/line-arg")" = "+2" ] || fail "the editor got $(cat "$WORK/line-arg"), not +2"
[ "$(utf8_menu | sed -n 2p)" = "$(printf 'SUBMENU WT 　ファイルの一覧（詳しく）\r')" ] || fail "line 2 is now: $(utf8_menu | sed -n 2p)"
iconv -f CP932 -t UTF-8 "$WORK/orig" | sed 's/ファイルの一覧/ファイルの一覧（詳しく）/' > "$WORK/want"
utf8_menu | cmp -s - "$WORK/want" || fail "the file is not the old one with line 2 changed"
[ "$(tr -d -c '\r' < "$M" | wc -c)" = "$(wc -l < "$M")" ] || fail "not every line ends in CR LF"
ls -a "$WORK/d/MENU" | grep -q elis && fail "a temporary file was left: $(ls -a "$WORK/d/MENU")"
"$PC98" check "$WORK/d" > /dev/null || fail "the edited drive does not check: $("$PC98" check "$WORK/d")"

# Lines left as they were keep their own bytes: Shift-JIS has some
# characters twice (87h 90h and 81h E0h are both U+2252), and the way back
# through UTF-8 would give the other form.
cp -p "$WORK/orig" "$M"
printf 'echo \207\220 \355\100\r\n' >> "$M"
cp "$M" "$WORK/twice"
elis change C.UTF-8 || fail "edit beside twice-coded characters: session ended with $?"
[ "$(tail -n 1 "$M" | od -An -tx1 | tr -d ' \n')" = 6563686f20879020ed400d0a ] ||
    fail "an untouched line changed its bytes: $(tail -n 1 "$M" | od -An -tx1)"
LC_ALL=C sed 2d "$WORK/twice" > "$WORK/twice-rest"
LC_ALL=C sed 2d "$M" | cmp -s - "$WORK/twice-rest" || fail "lines other than line 2 changed"

# The same in EUC-JP (the locale need not be installed: its name says the
# encoding).
cp -p "$WORK/orig" "$M"
elis change ja_JP.eucJP EUC-JP || fail "EUC-JP edit: session ended with $?"
[ "$(iconv -f EUC-JP -t UTF-8 "$WORK/got-copy" | sed -n 2p)" = "SUBMENU WT 　ファイルの一覧" ] || fail "the EUC-JP copy is not EUC-JP"
utf8_menu | cmp -s - "$WORK/want" || fail "the EUC-JP edit did not come back as Shift-JIS"

# A character Shift-JIS lacks: the file stays, the copy is kept beside it,
# the message names the line and the copy.
cp -p "$WORK/orig" "$M"
printf 'wait idle\nexpect line 3 holds a character\nexpect is unchanged\nkey SPACE\nwait exit\nexpect-exit 1\n' > "$WORK/script"
VISUAL="$WORK/bin/hangul" LC_ALL=C.UTF-8 "$PC98" --display none --drive C="$WORK/d" --script "$WORK/script" \
    -- 'ELIS C:\MENU\MENU.DAT+2' 2> "$WORK/err" || fail "hangul edit: session ended with $? ($(cat "$WORK/err"))"
cmp -s "$M" "$WORK/orig" || fail "the file changed although its new text cannot be Shift-JIS"
[ "$(stat -c %Y "$M")" = "$(stat -c %Y "$WORK/orig")" ] || fail "the file's time stamp changed"
kept=$(sed -n '/Your text is kept in$/{n;p}' "$WORK/err")
[ "$kept" = "$WORK/d/MENU/MENU.DAT.elis" ] || fail "the message gives '$kept' ($(cat "$WORK/err"))"
[ "$(sed -n 3p "$kept")" = "echo 한국어" ] || fail "the kept copy lost the text: $(sed -n 3p "$kept")"
# A second such edit keeps the first copy and names another.
VISUAL="$WORK/bin/hangul" LC_ALL=C.UTF-8 "$PC98" --display none --drive C="$WORK/d" --script "$WORK/script" \
    -- 'ELIS C:\MENU\MENU.DAT+2' 2> "$WORK/err" || fail "second hangul edit: session ended with $?"
[ "$(sed -n '/Your text is kept in$/{n;p}' "$WORK/err")" = "$WORK/d/MENU/MENU.DAT.elis.2" ] || fail "the second copy: $(cat "$WORK/err")"
[ -f "$WORK/d/MENU/MENU.DAT.elis" ] || fail "the first kept copy is gone"

# A Shift-JIS locale edits the file itself.
cp -p "$WORK/orig" "$M"
printf 'wait exit\nexpect-exit 0\n' > "$WORK/script"
cat > "$WORK/bin/name" <<EOS
#!/bin/sh
printf '%s\n' "\$2" > "$WORK/got-name"
EOS
chmod +x "$WORK/bin/name"
elis name ja_JP.SJIS || fail "Shift-JIS locale: session ended with $?"
[ "$(cat "$WORK/got-name")" = "$M" ] || fail "with a Shift-JIS locale the editor got $(cat "$WORK/got-name")"
echo ok
