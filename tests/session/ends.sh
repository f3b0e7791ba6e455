# How headless sessions end and what they leave on standard output:
#  - the interpreter killed by a signal (as the terminal's hang-up can reach
#    it before the launcher) while ELIS's editor takes a while to end: ELIS
#    still gets the time to write back what the editor had saved;
#  - a program's note of the host program it runs is not written over by
#    the interpreter that started the program;
#  - a line typed for a program's question (DOS line input) ends on
#    standard output where the RETURN ended it.
. "$(dirname "$0")/lib.sh"
elis_drive 遅く
# The editor saves its change and stays; told to end (once: it then ignores
# more), it takes a second.
edit_and_stay "$WORK/slow" 遅く 1
wait_for() {  # wait_for FILE WHAT: until FILE exists (10 s)
    i=0
    while [ ! -e "$1" ]; do
        i=$((i + 1)); [ $i -lt 200 ] || fail "$2 (after 10 s; $(cat "$WORK/err"))"; sleep 0.05
    done
}

# The interpreter dies of SIGHUP (or SIGTERM) first; pc98 ends with its code.
for sig in HUP TERM; do
    cp -p "$WORK/orig" "$M"
    rm -f "$WORK/saved" "$WORK/ended"
    VISUAL="$WORK/slow" LC_ALL=C.UTF-8 TMPDIR="$WORK/tmp" "$PC98" --display none --clock real --drive C="$WORK/d" \
        -- 'ELIS C:\MENU\MENU.DAT+2' < /dev/null > /dev/null 2> "$WORK/err" &
    pid=$!
    wait_for "$WORK/saved" "$sig: the editor did not save"
    interp=$(pgrep -P $pid -x COMMAND.COM) || fail "$sig: no interpreter under pc98"
    kill -$sig "$interp"
    rc=0; wait $pid || rc=$?
    [ -s "$WORK/ended" ] || fail "$sig: the editor was not told of the end"
    cmp -s "$M" "$WORK/want" || fail "$sig: the saved edit is not in the file: $(iconv -f CP932 -t UTF-8 "$M" | sed -n 2p) ($(cat "$WORK/err"))"
    grep -q 'what the editor had saved is written' "$WORK/err" || fail "$sig: no word of the edit: $(cat "$WORK/err")"
    [ -z "$(ls -A "$WORK/tmp")" ] || fail "$sig: left in the temporary directory: $(ls -A "$WORK/tmp")"
    case $sig in HUP) want=129 ;; TERM) want=143 ;; esac
    [ $rc = $want ] || fail "$sig: pc98 ended with $rc, not $want"
done

# The note of what runs.
rc=0; out=$(run -- 'T:\PIDNOTE.EXE' < /dev/null) || rc=$?
[ $rc = 0 ] || fail "the program's note of what it runs was lost ($rc): $out"

# The typed answer ends its line: DEL's question, alone and in a batch file;
# a program that writes its own line end after the input gets no empty line.
mkdir "$WORK/c/D"
touch "$WORK/c/D/A.TXT" "$WORK/c/D/B.TXT"
out=$(cd "$WORK/c/D" && printf 'y\n' | "$PC98" --display none -- 'DEL *.*' | od -An -c | tr -s ' \n' ' ')
[ "$out" = "$(printf 'All files in directory will be deleted!\nAre you sure (Y/N)?y\n' | od -An -c | tr -s ' \n' ' ')" ] ||
    fail "DEL's answer: $out"
[ ! -e "$WORK/c/D/A.TXT" ] || fail "DEL took no answer"
touch "$WORK/c/D/A.TXT"
dosfile "$WORK/c/ASK.BAT" "@ECHO OFF" "DEL D\\*.*" "IF NOT EXIST D\\A.TXT ECHO deleted" "ECHO end"
printf 'y\n' | run -- ASK.BAT > "$WORK/out"
[ "$(sed -n '2,4p' "$WORK/out")" = "$(printf 'Are you sure (Y/N)?y\ndeleted\nend')" ] || fail "the batch's answer: $(cat "$WORK/out")"
printf 'ECHO one\nEXIT\n' | run > "$WORK/out"
[ "$(cat "$WORK/out")" = "$(printf 'C:\\>ECHO one\none\n\nC:\\>EXIT')" ] || fail "the prompt's lines: $(od -c "$WORK/out")"
echo ok
