# The internal commands in a batch file as a menu entry uses them: a backup
# made with MD, COPY and FOR, renamed with REN, joined with COPY +, cleared
# with DEL and RD; DATE and TIME on the session's simulated clock, answered
# from the keyboard; the file stamps DIR shows come from that clock too.
# Then FOR, COPY and COPY CON typed at the prompt.
. "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/c/DATA"
dosfile "$WORK/c/DATA/R1.TXT" "report one"
dosfile "$WORK/c/DATA/R2.TXT" "report two"
dosfile "$WORK/c/DATA/NOTE.DOC" "not a report"
dosfile "$WORK/c/ENTRY.BAT" \
  "@echo off" \
  "MD C:\\BACKUP" \
  "COPY DATA\\*.TXT C:\\BACKUP > NUL" \
  "FOR %%F IN (C:\\BACKUP\\*.TXT) DO TYPE %%F" \
  "REN C:\\BACKUP\\*.TXT *.OLD" \
  "COPY C:\\BACKUP\\R1.OLD+C:\\BACKUP\\R2.OLD C:\\ALL.TXT" \
  "IF EXIST C:\\BACKUP\\R1.OLD ECHO renamed" \
  "DEL C:\\BACKUP\\*.OLD" \
  "RD C:\\BACKUP" \
  "IF NOT EXIST C:\\BACKUP\\NUL ECHO backup removed" \
  "RD DATA" \
  "DATE" \
  "TIME" \
  "DIR ALL.TXT"
cat > "$WORK/script" <<EOS
clock 1999-12-31T23:59:50
wait idle
expect Current date is Fri 1999-12-31
expect Enter new date (yy-mm-dd):
type 2000-02-29
key RETURN
wait idle
expect Current time is 23:59:5
expect Enter new time:
type 7:30
key RETURN
wait exit
expect-exit 0
expect report one
expect report two
expect 1 file(s) copied
expect renamed
expect backup removed
expect Invalid path, not directory, or directory not empty
expect ALL      TXT        25 99-12-31  23:59
expect 1 file(s)         25 bytes
screen $WORK/screen.txt
EOS
run --script "$WORK/script" -- ENTRY.BAT || { cat "$WORK/screen.txt" 2>/dev/null; fail "session ended with $?"; }
[ ! -e "$WORK/c/BACKUP" ] || fail "BACKUP is still there: $(ls "$WORK/c/BACKUP")"
[ -e "$WORK/c/DATA/NOTE.DOC" ] || fail "NOTE.DOC was touched"
# COPY + joined the two as ASCII and ended them with one Ctrl-Z.
[ "$(od -An -c "$WORK/c/ALL.TXT" | tr -d ' \n')" = 'reportone\r\nreporttwo\r\n032' ] || fail "ALL.TXT: $(od -c "$WORK/c/ALL.TXT")"
# The new date and time are the session's from then on (the host's are not touched).
cat > "$WORK/script" <<EOS
clock 1999-12-31T23:59:50
wait idle
type 2000-02-29
key RETURN
wait idle
key RETURN
wait exit
expect Current date is Tue 2000-02-29
EOS
dosfile "$WORK/c/TWICE.BAT" "@echo off" "DATE" "DATE"
run --script "$WORK/script" -- TWICE.BAT || fail "second session ended with $?"
# At the prompt, as a user types them: FOR with %V, COPY, and DATE.
cat > "$WORK/script" <<EOS
wait idle
type for %f in (one two) do echo [%f]
key RETURN
wait idle
type copy all.txt copy2.txt
key RETURN
wait idle
type exit
key RETURN
wait exit
expect-exit 0
expect [one]
expect [two]
expect 1 file(s) copied
screen $WORK/screen.txt
EOS
run --script "$WORK/script" || { cat "$WORK/screen.txt" 2>/dev/null; fail "prompt session ended with $?"; }
cmp -s "$WORK/c/ALL.TXT" "$WORK/c/COPY2.TXT" || fail "COPY at the prompt: $(od -c "$WORK/c/COPY2.TXT" | head -3)"
# COPY CON: the typed lines up to Ctrl-Z (CTRL+Z, or f.10 whose label is ^Z).
cat > "$WORK/script" <<EOS
wait idle
type copy con typed1.txt
key RETURN
type line one
key RETURN
type two
key 0x291A RETURN
wait idle
type copy con typed2.txt
key RETURN
type three
key RETURN F10 RETURN
wait idle
type exit
key RETURN
wait exit
expect two^Z
EOS
run --script "$WORK/script" --timeout 20 || fail "COPY CON session ended with $?"
[ "$(od -An -c "$WORK/c/TYPED1.TXT" | tr -d ' \n')" = 'lineone\r\ntwo' ] || fail "TYPED1.TXT: $(od -c "$WORK/c/TYPED1.TXT")"
[ "$(od -An -c "$WORK/c/TYPED2.TXT" | tr -d ' \n')" = 'three\r\n' ] || fail "TYPED2.TXT: $(od -c "$WORK/c/TYPED2.TXT")"
echo ok
