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
# The command line and --env values arrive in the DOS's Shift-JIS: a
# Japanese name typed in a UTF-8 terminal finds the file DOS made by it.
printf 'note\r\n' > "$WORK/c/$(printf '\223\372\226\173.TXT')"
out=$(LANG=C.UTF-8 LC_ALL=C.UTF-8 "$PC98" --display none --drive C="$WORK/c" -- 'TYPE 日本.TXT') ||
    fail "TYPE 日本.TXT ended with $?: $out"
[ "$out" = "note" ] || fail "TYPE 日本.TXT printed: $out"
printf '@ECHO %%WORD%%\r\n' > "$WORK/c/E.BAT"
out=$(LC_ALL=C.UTF-8 "$PC98" --display none --drive C="$WORK/c" --env 'WORD=漢字' -- E.BAT)
[ "$out" = "漢字" ] || fail "ECHO %WORD% printed: $out"
echo ok
