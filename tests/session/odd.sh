# Bad batch input gets a clear result and nothing crashes: a lone %, open
# quotes, redirection without a file, over-long lines, control bytes, IF
# and GOTO without their parts, a label that is not there, a file typed
# onto its own end (copied once, not for ever).
. "$(dirname "$0")/lib.sh"
long=$(printf 'x%.0s' $(seq 1 3000))
{
  printf '@echo off\r\n'
  printf 'ECHO 50%% lone %%\r\n'
  printf 'ECHO "open quote > still quoted\r\n'
  printf 'ECHO nowhere >\r\n'
  printf 'ECHO %s\r\n' "$long"
  printf 'ECHO \001\002\377 bytes\r\n'
  printf 'IF\r\nIF NOT\r\nIF ERRORLEVEL\r\nIF EXIST\r\nIF a==\r\nIF ==b ECHO x\r\n'
  printf 'SET =x\r\nSET\r\nCD \\no\\such\\dir\r\nQ:\r\nTYPE\r\nTYPE NOFILE.TXT\r\nDIR Q:\r\n'
  printf 'CALL\r\nSHIFT\r\nSHIFT\r\nECHO after shifts [%%1]\r\n'
  printf 'ECHO once> SELF.TXT\r\nTYPE SELF.TXT >> SELF.TXT\r\n'
  printf 'ECHO reached the end\r\n'
  printf 'GOTO nolabel\r\n'
  printf 'ECHO not after the missing label\r\n'
} > "$WORK/c/ODD.BAT"
cat > "$WORK/script" <<EOS
wait exit
expect reached the end
expect Label not found
expect-not not after the missing label
expect Syntax error
expect Invalid directory
expect Invalid drive
expect File not found
expect after shifts []
screen $WORK/screen.txt
EOS
run --script "$WORK/script" -- ODD.BAT || { cat "$WORK/screen.txt" 2>/dev/null; fail "session ended with $?"; }
[ "$(unix "$WORK/c/SELF.TXT")" = "$(printf 'once\nonce')" ] || fail "TYPE onto its own file: $(unix "$WORK/c/SELF.TXT" | head -c 200)"
echo ok
