# Back at the prompt after quitting the menu, a command line longer than the
# key buffer holds is typed in whole and runs (the menu leaves the simulated
# clock anywhere short of the script's limit; the prompt must take keys
# there without time being given).
. "$(dirname "$0")/lib.sh"
"$PC98" new "$WORK/d" > /dev/null || fail "pc98 new failed"
cat > "$WORK/script" <<EOS
wait idle
type MENU
key RETURN
wait idle
expect page
key ESC
wait idle
key Y
wait idle
type PALETTE >C:\\PAL.TXT
key RETURN
wait idle
type ECHO a line of forty characters, typed ahead
key RETURN
wait idle
expect a line of forty characters, typed ahead
type EXIT
key RETURN
wait exit
expect-exit 0
EOS
for round in 1 2 3; do
    rm -f "$WORK/d/PAL.TXT"
    "$PC98" --display none --drive C="$WORK/d" --drive T="$TDRIVE" --env 'PATH=C:\MENU;T:\' --env 'TMP=C:\TMP' \
        --script "$WORK/script" --timeout 20 > "$WORK/out" 2>&1 || fail "round $round: $(cat "$WORK/out")"
    [ "$(unix "$WORK/d/PAL.TXT" | wc -l)" = 16 ] || fail "round $round: PALETTE's output: $(cat "$WORK/d/PAL.TXT" 2>&1)"
done
echo ok
