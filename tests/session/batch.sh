# The batch language: SET and %NAME%, %%, ECHO forms, ERRORLEVEL, EXIST, ==,
# NOT, SHIFT, GOTO, redirection of internal commands and DOS programs
# (>, >>, NUL), TYPE, CD, drive changes, PAUSE, echo of lines, CALL, EXIT.
. "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/c/SUB" "$WORK/d"
dosfile "$WORK/c/TEST.BAT" \
  "@echo off" \
  "REM a remark > NOTHERE.TXT" \
  "SET GREETING=hello" \
  "ECHO %GREETING% world" \
  "ECHO." \
  "ECHO 100%% sure" \
  "SAY /E:3 three" \
  "IF ERRORLEVEL 3 ECHO level three" \
  "IF ERRORLEVEL 4 ECHO level four" \
  "IF NOT ERRORLEVEL 4 ECHO below four" \
  "IF EXIST TEST.BAT ECHO test exists" \
  "IF EXIST NOFILE.XYZ ECHO nofile exists" \
  "IF NOT EXIST NOFILE.XYZ ECHO nofile missing" \
  "IF EXIST SUB\\NUL ECHO sub is a directory" \
  'IF "%1"=="alpha" ECHO first is alpha' \
  'IF NOT "%2"=="alpha" ECHO second is %2' \
  "SHIFT" \
  "ECHO after shift %1" \
  "GOTO skip" \
  "ECHO skipped" \
  ":skip" \
  "ECHO after label" \
  "SAY redirected > OUT.TXT" \
  "SAY appended >> OUT.TXT" \
  "ECHO internal > out2.txt" \
  "SAY nothing > NUL" \
  "TYPE OUT.TXT" \
  "CD SUB" \
  "CD" \
  "CD .." \
  "SET GREETING=" \
  "ECHO [%GREETING%]" \
  "PAUSE" \
  "ECHO after pause" \
  "ECHO ON" \
  "REM visible" \
  "@ECHO OFF" \
  "D:" \
  "CD" \
  "C:" \
  "CALL SUB\\INNER.BAT one" \
  "ECHO back" \
  "EXIT 7" \
  "ECHO not reached"
dosfile "$WORK/c/SUB/INNER.BAT" "ECHO inner %1"
cat > "$WORK/script" <<EOS
wait idle
expect Press any key to continue
expect-not after pause
expect hello world
expect 100% sure
expect level three
expect-not level four
expect below four
expect test exists
expect-not nofile exists
expect nofile missing
expect sub is a directory
expect first is alpha
expect second is beta
expect after shift beta
expect-not skipped
expect after label
expect redirected
expect-not nothing
expect C:\SUB
expect []
screen $WORK/screen.txt
key SPACE
wait exit
expect-exit 7
expect after pause
expect C:\>REM visible
expect D:\\
expect inner one
expect back
expect-not not reached
EOS
run --drive D="$WORK/d" --script "$WORK/script" -- TEST alpha beta || { cat "$WORK/screen.txt" 2>/dev/null; fail "session ended with $?"; }
[ "$(unix "$WORK/c/OUT.TXT")" = "$(printf 'redirected\nappended')" ] || fail "OUT.TXT: $(unix "$WORK/c/OUT.TXT")"
[ "$(cat "$WORK/c/OUT2.TXT")" = "$(printf 'internal\r')" ] || fail "OUT2.TXT: $(cat "$WORK/c/OUT2.TXT")"
[ ! -e "$WORK/c/NOTHERE.TXT" ] || fail "REM redirected"
[ ! -e "$WORK/c/NUL" ] || fail "NUL became a file"
# ECHO. printed an empty line between "hello world" and "100% sure".
grep -A1 '^hello world' "$WORK/screen.txt" | tail -1 | grep -q '^ *$' || fail "ECHO. gave no empty line"
echo ok
