# DASUK from a batch file: the graphics clear after a program left graphics
# on both pages, the function-key row, the wrong-command message with exit
# code 0, /PAUSE waiting for a key, and the help screen with exit code 1.
. "$(dirname "$0")/lib.sh"
dosfile "$WORK/c/T.BAT" \
  "@echo off" \
  "GPAGES FILL" \
  "GPAGES" \
  "DASUK /GCLS" \
  "IF ERRORLEVEL 1 ECHO GCLS LEVEL 1" \
  "GPAGES" \
  "DASUK /F0" \
  "PAUSE" \
  "DASUK X/F1Y" \
  "PAUSE" \
  "DASUK /gcls" \
  "IF NOT ERRORLEVEL 1 ECHO WRONG LEVEL 0" \
  "PAUSE" \
  "DASUK /PAUSE" \
  "ECHO AFTER PAUSE" \
  "DASUK /F0 /C0" \
  "IF ERRORLEVEL 1 ECHO HELP LEVEL 1"
cat > "$WORK/script" <<'EOF'
wait idle
# both pages full, page 1 shown; then nothing on either page, page 0 shown
expect page0=128000 page1=128000 shown=1 on=1
expect page0=0 page1=0 shown=0 on=1
expect-not GCLS LEVEL 1
# /F0 hides the function-key row, X/F1Y shows it again
expect-not VOID
key SPACE
wait idle
expect VOID
key SPACE
wait idle
expect ｺﾏﾝﾄﾞが違います！
expect WRONG LEVEL 0
key SPACE
wait idle
expect Hit any key!
expect-not AFTER PAUSE
key RETURN
wait exit
# the help screen's exit code is the batch file's last
expect-exit 1
expect <<HELP>>
expect DASUK /GCLS   ｸﾞﾗﾌｨｯｸｸﾘｱ
expect DASUK /PAUSE  Hit any key!
expect HELP LEVEL 1
EOF
run --script "$WORK/script" -- 'T.BAT' || fail "the script ended with $?"
