# Pipes typed from habit: a line that starts with the interpreter's own
# command or a DOS program runs its commands one after the other, each
# reading what the one before wrote, through temporary files in TEMP that
# are gone afterwards; REM's "|" is text; a pipe without a command is a
# syntax error. A line that starts with a host program is the host shell's.
. "$(dirname "$0")/lib.sh"
mkdir "$WORK/c/TEMP"
printf 'pear\r\napple\r\nfig\r\n' > "$WORK/c/FRUIT.TXT"
cat > "$WORK/c/P.BAT" <<'EOB'
@echo off
type FRUIT.TXT | sort | tr a-z A-Z > SORTED.TXT
ver | ls TEMP > DURING.TXT
rem a | touch REMMED
echo one | tr o 0 > ECHOED.TXT
printf 'b\na\n' | sort > HOST.TXT
dir |
EOB
sed -i 's/$/\r/' "$WORK/c/P.BAT"
cat > "$WORK/script" <<'EOS'
wait exit
expect Syntax error
EOS
run --env 'TEMP=C:\TEMP' --script "$WORK/script" -- P.BAT || fail "session ended with $?"
[ "$(tr -d '\r' < "$WORK/c/SORTED.TXT")" = "$(printf 'APPLE\nFIG\nPEAR')" ] ||
    fail "type | sort | tr: $(od -c "$WORK/c/SORTED.TXT" | head)"
[ "$(cat "$WORK/c/DURING.TXT")" = 'PIPE1.$$$' ] || fail "the pipe's file was not in TEMP: $(cat "$WORK/c/DURING.TXT")"
[ -z "$(ls "$WORK/c/TEMP")" ] || fail "the pipe's files were left: $(ls "$WORK/c/TEMP")"
[ ! -e "$WORK/c/REMMED" ] || fail "REM's | ran a command"
[ "$(tr -d '\r' < "$WORK/c/ECHOED.TXT")" = "0ne" ] || fail "echo | tr: $(cat "$WORK/c/ECHOED.TXT")"
[ "$(cat "$WORK/c/HOST.TXT")" = "$(printf 'a\nb')" ] || fail "a host pipeline: $(cat "$WORK/c/HOST.TXT")"
echo ok
