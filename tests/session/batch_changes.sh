# Changes between two batch lines show in the very next line: files that host
# programs and DOS commands create, rename and delete, and the batch file
# itself rewritten in place, replaced by another file, copied over by COPY
# (which keeps the source's time stamp), appended to, renamed to another
# spelling and deleted while it runs.
. "$(dirname "$0")/lib.sh"
C=$WORK/c
# stage FILE LINE...: FILE holds RUN.BAT's lines so far and then LINE...
# (the text before the interpreter's offset stays byte for byte the same).
LINES=""
stage() {
    f=$1; shift
    for l in "$@"; do LINES="$LINES$l
"; done
    printf '%s' "$LINES" | sed 's/$/\r/' > "$f"
}
stage "$C/RUN.BAT" \
  "@echo off" \
  "touch made.txt" \
  "IF EXIST MADE.TXT ECHO host made it" \
  "mv made.txt Moved.txt" \
  "IF NOT EXIST MADE.TXT IF EXIST MOVED.TXT ECHO host moved it" \
  "rm Moved.txt" \
  "IF NOT EXIST MOVED.TXT ECHO host deleted it" \
  "ECHO x > DOSMADE.TXT" \
  "IF EXIST DOSMADE.TXT ECHO dos made it" \
  "REN DOSMADE.TXT DOSREN.TXT" \
  "IF NOT EXIST DOSMADE.TXT IF EXIST DOSREN.TXT ECHO dos renamed it" \
  "DEL DOSREN.TXT" \
  "IF NOT EXIST DOSREN.TXT ECHO dos deleted it" \
  "cp STAGE1.TXT RUN.BAT"
stage "$C/STAGE1.TXT" \
  "ECHO rewritten in place" \
  "mv STAGE2.TXT RUN.BAT"
stage "$C/STAGE2.TXT" \
  "ECHO replaced by another file" \
  "COPY STAGE3.TXT RUN.BAT > NUL"
stage "$C/STAGE3.TXT" \
  "ECHO copied over by COPY" \
  "TYPE MORE.TXT >> RUN.BAT"
dosfile "$C/MORE.TXT" \
  "ECHO appended by TYPE" \
  "mv RUN.BAT run.bat" \
  "ECHO renamed to lower case" \
  "rm run.bat" \
  "ECHO never run"
# The copies COPY and mv bring in are older than the batch file.
touch -d '2001-02-03 04:05:06' "$C/STAGE2.TXT" "$C/STAGE3.TXT"
cat > "$WORK/script" <<EOS
wait exit
screen $WORK/screen.txt
expect host made it
expect host moved it
expect host deleted it
expect dos made it
expect dos renamed it
expect dos deleted it
expect rewritten in place
expect replaced by another file
expect copied over by COPY
expect appended by TYPE
expect renamed to lower case
expect Batch file missing
expect-not never run
EOS
run --script "$WORK/script" -- RUN.BAT || { cat "$WORK/screen.txt" 2>/dev/null; fail "session ended with $?"; }
[ ! -e "$C/run.bat" ] && [ ! -e "$C/RUN.BAT" ] || fail "the batch file is still there"
echo ok
