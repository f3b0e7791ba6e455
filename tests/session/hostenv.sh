# The DOS environment reaches host programs: what a batch file SETs is in the
# environment of a host program it runs next (Shift-JIS values as UTF-8),
# while the host's own PATH, TMP and TEMP stay the host's and COMSPEC is not
# passed on.
. "$(dirname "$0")/lib.sh"
{
  printf '@echo off\r\n'
  printf 'SET GREETING=hello there\r\n'
  printf 'SET JNAME='; printf '日本' | iconv -f UTF-8 -t SHIFT_JIS; printf '\r\n'
  printf 'SET PATH=C:\\DOS;T:\\\r\n'
  printf 'SET TMP=C:\\TMP\r\n'
  printf 'sh show.sh\r\n'
} > "$WORK/c/ENV.BAT"
cat > "$WORK/c/show.sh" <<EOF
{
  echo "GREETING=\$GREETING"
  echo "JNAME=\$JNAME"
  echo "PATH=\$PATH"
  echo "TMP=\${TMP-unset}"
  echo "COMSPEC=\${COMSPEC-unset}"
} > "$WORK/seen"
EOF
TMP=/host/tmp run -- ENV.BAT > /dev/null || fail "session ended with $?"
grep -qx 'GREETING=hello there' "$WORK/seen" || fail "SET value not seen: $(cat "$WORK/seen")"
grep -qx 'JNAME=日本' "$WORK/seen" || fail "Shift-JIS value not converted: $(cat "$WORK/seen")"
grep -qx "PATH=$PATH" "$WORK/seen" || fail "the host PATH changed: $(cat "$WORK/seen")"
grep -qx 'TMP=/host/tmp' "$WORK/seen" || fail "the host TMP changed: $(cat "$WORK/seen")"
grep -qx 'COMSPEC=unset' "$WORK/seen" || fail "COMSPEC passed on: $(cat "$WORK/seen")"
echo ok
