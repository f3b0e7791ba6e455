# A program rewrites the batch file that runs it, keeping the first two lines:
# the interpreter re-opens the file for each line and goes on at the byte
# offset after the line that ran the program, so it runs the new lines.
. "$(dirname "$0")/lib.sh"
dosfile "$WORK/c/MENU.BAT" "@echo off" "REWRITE.EXE MENU.BAT" "ECHO old line"
cat > "$WORK/script" <<EOS
wait exit
expect-exit 0
expect pass 1
expect pass 2
expect-not pass 3
expect-not old line
EOS
run --script "$WORK/script" -- MENU.BAT || fail "session ended with $?"
[ "$(unix "$WORK/c/STATE.TXT")" = 3 ] || fail "REWRITE ran $(unix "$WORK/c/STATE.TXT") times, not 3"
# The quit form is left behind.
[ "$(unix "$WORK/c/MENU.BAT")" = "$(printf '@echo off\nREWRITE.EXE MENU.BAT')" ] || fail "batch file: $(unix "$WORK/c/MENU.BAT")"
echo ok
