# A headless session without a script shows what the programs write on the
# DOS console on standard output, as UTF-8 text. It sleeps while its
# program runs and still ends at once on SIGTERM, SIGINT and SIGHUP (with
# 128 + the signal's number) and at --timeout.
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
# Signals and --timeout while the program runs (LATE runs 60 s).
for case in "TERM 143" "INT 130" "HUP 129"; do
    set -- $case
    # (a background job of a script ignores SIGINT unless it is let through)
    sh -c "trap - INT; exec \"\$@\"" sh "$PC98" --display none --drive C="$WORK/c" --drive T="$TDRIVE" \
      --env 'PATH=T:\' -- LATE 0 60 x > /dev/null &
    pid=$!
    sleep 1
    kill -"$1" $pid
    i=0
    while kill -0 $pid 2>/dev/null; do
        i=$((i + 1)); [ $i -lt 100 ] || { kill -KILL $pid; fail "SIG$1 did not end the session"; }; sleep 0.1
    done
    rc=0; wait $pid || rc=$?
    [ "$rc" = "$2" ] || fail "SIG$1 ended the session with $rc, not $2"
done
rc=0; run --timeout 1 -- LATE 0 60 x > /dev/null 2>&1 || rc=$?
[ "$rc" = 4 ] || fail "the session past --timeout ended with $rc"
echo ok
