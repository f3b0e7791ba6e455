# A headless session without a script shows what the programs write on the
# DOS console on standard output, as UTF-8 text.
. "$(dirname "$0")/lib.sh"
printf 'x\r\n' > "$WORK/c/NOTE.TXT"
out=$("$PC98" --display none --drive C="$WORK/c" -- DIR) || fail "DIR ended with $?"
echo "$out" | grep -q 'Directory of' || fail "no listing on standard output: $out"
echo "$out" | grep -q '^NOTE *TXT' || fail "the file is not listed: $out"
# Shift-JIS on the console comes out as UTF-8; escape sequences do not.
printf 'ECHO \033[2J\203\145\203\130\203\147\r\n' > "$WORK/c/J.BAT"
out=$("$PC98" --display none --drive C="$WORK/c" -- J.BAT) || fail "J.BAT ended with $?"
echo "$out" | grep -qx 'テスト' || fail "the Shift-JIS text came out as: $(echo "$out" | od -c | head)"
echo ok
