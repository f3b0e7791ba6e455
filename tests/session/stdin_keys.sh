# A headless session without a script takes its keys from standard input:
# what a pipe or a file gives is typed, a line feed as RETURN; once standard
# input has ended, a program that waits for a key ends the session at once
# (exit code 5, one line on standard error) instead of waiting for ever; a
# program that asks for no key runs as before. Every session here has its
# own --timeout, so that a session that would hang fails with 4.
. "$(dirname "$0")/lib.sh"
WAITS='pc98: the program waits for a key and standard input has ended (type the keys on standard input, or use --script)'

# ended OUT ERR RC WHAT: the session ended because its program waited for a
# key after standard input had ended.
ended() {
    [ "$3" = 5 ] || fail "$4: exit code $3, not 5; stderr: $(cat "$2")"
    [ "$(cat "$2")" = "$WAITS" ] || fail "$4: stderr is: $(cat "$2")"
}

# PAUSE with standard input at its end, in each way it can have ended: the
# empty device, closed, an empty pipe, an empty file; and what came before
# (the message) is on standard output.
: > "$WORK/empty"
for how in null closed pipe file; do
    rc=0
    case $how in
    null) run --timeout 10 -- PAUSE < /dev/null > "$WORK/out" 2> "$WORK/err" || rc=$? ;;
    closed) run --timeout 10 -- PAUSE <&- > "$WORK/out" 2> "$WORK/err" || rc=$? ;;
    pipe) : | run --timeout 10 -- PAUSE > "$WORK/out" 2> "$WORK/err" || rc=$? ;;
    file) run --timeout 10 -- PAUSE < "$WORK/empty" > "$WORK/out" 2> "$WORK/err" || rc=$? ;;
    esac
    ended "$WORK/out" "$WORK/err" $rc "PAUSE, standard input $how"
    grep -q 'Press any key to continue' "$WORK/out" || fail "PAUSE ($how) printed: $(cat "$WORK/out")"
done

# The prompt and the menu wait for keys too: the prompt at once, the menu
# in its clock loop (it polls the keyboard all the time).
rc=0; run --timeout 10 < /dev/null > "$WORK/out" 2> "$WORK/err" || rc=$?
ended "$WORK/out" "$WORK/err" $rc "the prompt"
menu_drive "$WORK/m"
rc=0
"$PC98" --display none --timeout 20 --drive C="$WORK/m" --env 'PATH=C:\MENU' --env 'TMP=C:\TMP' -- MENU.BAT \
  < /dev/null > "$WORK/out" 2> "$WORK/err" || rc=$?
ended "$WORK/out" "$WORK/err" $rc "the menu"
# and the menu takes its keys from a pipe: ESC and Y (its question) end it.
rc=0
printf '\033y' | "$PC98" --display none --timeout 20 --drive C="$WORK/m" --env 'PATH=C:\MENU' --env 'TMP=C:\TMP' \
  -- MENU.BAT > "$WORK/out" 2> "$WORK/err" || rc=$?
[ $rc = 0 ] || fail "the menu with ESC Y on a pipe ended with $rc: $(cat "$WORK/err")"

# Keys from a pipe answer the batch file's questions, and the session ends
# with the batch file: the key PAUSE takes, then a line DOS reads (DEL's
# question).
mkdir "$WORK/c/D"
printf 'a\r\n' > "$WORK/c/D/A.TXT"
dosfile "$WORK/c/ASK.BAT" "@ECHO OFF" "PAUSE" "ECHO after the pause" "DEL D\\*.*" \
  "IF NOT EXIST D\\A.TXT ECHO deleted"
rc=0
printf 'xy\n' | run --timeout 10 -- ASK.BAT > "$WORK/out" 2> "$WORK/err" || rc=$?
[ $rc = 0 ] || fail "ASK.BAT with its keys on a pipe ended with $rc: $(cat "$WORK/err")"
[ ! -s "$WORK/err" ] || fail "ASK.BAT said on stderr: $(cat "$WORK/err")"
grep -q 'after the pause' "$WORK/out" || fail "PAUSE took no key: $(cat "$WORK/out")"
grep -q 'Are you sure' "$WORK/out" || fail "DEL did not ask: $(cat "$WORK/out")"
grep -q 'deleted$' "$WORK/out" || fail "DEL took no answer: $(cat "$WORK/out")"

# The prompt reads its command lines from a file, CR LF or LF ended;
# Japanese (full width, and half-width katakana as keys) reaches DOS as
# Shift-JIS; a byte no key gives is left out with one message, once.
printf 'ECHO one\r\nECHO 日本語ｶﾅ\nECHO t\377w\376o\nEXIT\n' > "$WORK/lines"
rc=0; LC_ALL=C.UTF-8 run --timeout 10 < "$WORK/lines" > "$WORK/out" 2> "$WORK/err" || rc=$?
[ $rc = 0 ] || fail "the prompt's lines from a file ended with $rc: $(cat "$WORK/err")"
for want in one 日本語ｶﾅ two; do
    grep -qx "$want" "$WORK/out" || fail "no line '$want' in: $(cat "$WORK/out")"
done
[ "$(grep -c . "$WORK/err")" = 1 ] || fail "not one message for the bytes no key gives: $(cat "$WORK/err")"
grep -q '^pc98: standard input: .*0xFF' "$WORK/err" || fail "the message names no byte: $(cat "$WORK/err")"

# A long input: more keys than the key buffer holds many times over, every
# one of them typed (none dropped on a full buffer).
i=0; : > "$WORK/long"
while [ $i -lt 200 ]; do printf 'ECHO line%03d\n' $i >> "$WORK/long"; i=$((i + 1)); done
echo EXIT >> "$WORK/long"
rc=0; run --timeout 20 < "$WORK/long" > "$WORK/out" 2> "$WORK/err" || rc=$?
[ $rc = 0 ] || fail "the long input ended with $rc: $(cat "$WORK/err")"
[ "$(grep -c '^line[0-9][0-9][0-9]$' "$WORK/out")" = 200 ] || fail "not all 200 lines came out: $(tail -5 "$WORK/out")"
grep -qx 'line199' "$WORK/out" || fail "the last line is missing"

# A program that asks for no key runs as before with standard input at its
# end, and with one that never ends (a pipe kept open) it is not read.
printf 'x\r\n' > "$WORK/c/NOTE.TXT"
rc=0; run --timeout 10 -- DIR < /dev/null > "$WORK/out" 2> "$WORK/err" || rc=$?
[ $rc = 0 ] || fail "DIR with standard input at its end ended with $rc: $(cat "$WORK/err")"
[ ! -s "$WORK/err" ] || fail "DIR said on stderr: $(cat "$WORK/err")"
grep -q '^NOTE *TXT' "$WORK/out" || fail "DIR did not list: $(cat "$WORK/out")"
rc=0; run --timeout 10 -- 'SAY /E:7 done' < /dev/null > "$WORK/out" 2> "$WORK/err" || rc=$?
[ $rc = 7 ] || fail "a program's exit code with standard input at its end: $rc, not 7"
mkfifo "$WORK/fifo"
exec 3<> "$WORK/fifo"
rc=0; run --timeout 10 -- DIR <&3 > "$WORK/out" 2> "$WORK/err" || rc=$?
exec 3>&-
[ $rc = 0 ] || fail "DIR with an open empty pipe ended with $rc: $(cat "$WORK/err")"
grep -q '^NOTE *TXT' "$WORK/out" || fail "DIR (open pipe) did not list: $(cat "$WORK/out")"
echo ok
