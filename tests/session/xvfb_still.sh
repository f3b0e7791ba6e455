# The window front end after a still stretch: a program that changes the
# screen without waiting for input, after seconds of nothing, has the
# change shown in the window while it runs on; after more still seconds
# the window is made smaller and shows the picture anew at its new size.
. "$(dirname "$0")/lib.sh"
: "${PNGTOOL:?}"
xvfb_start
shot="$WORK/shot.png"
DISPLAY=":$n" PC98_WINDOW_SHOT="$shot" "$PC98" --display window --clock real --drive C="$WORK/c" \
  --drive T="$TDRIVE" --env 'PATH=T:\' -- LATE 3 12 late-text-shown > "$WORK/out.log" 2>&1 &
ppid=$!
take() { picture_request "$shot" "$WORK/out.log"; }
# The text goes to row 12 from column 10: at the window's scale of 2, the
# pixels 160-639 across and 384-415 down.
white() { "$PNGTOOL" count "$shot" 160 384 639 415 ffffff; }
sleep 1.5
take
[ "$(white)" = 0 ] || fail "the text row is not empty before the change"
i=0
while :; do
    take
    [ "$(white)" -gt 100 ] && break
    i=$((i + 1)); [ $i -lt 40 ] || fail "the change never showed"
    kill -0 $ppid 2>/dev/null || fail "LATE ended before its change showed"
    sleep 0.25
done
sleep 2
win=$(DISPLAY=":$n" xdotool search --onlyvisible --name '^PC-9801$' | tail -1)
[ -n "$win" ] || fail "no window"
DISPLAY=":$n" xdotool windowsize --sync "$win" 800 500
i=0
while :; do
    take
    # scaled by 800 / 640 = 1.25 and centred: row 12 at 240-259, column 10 at 100
    [ "$("$PNGTOOL" size "$shot")" = "800 500" ] && [ "$("$PNGTOOL" count "$shot" 100 240 399 259 ffffff)" -gt 100 ] && break
    i=$((i + 1)); [ $i -lt 40 ] || fail "the resized window does not show the picture ($("$PNGTOOL" size "$shot"))"
    sleep 0.25
done
rc=0; wait $ppid || rc=$?
ppid=
[ "$rc" = 0 ] || { cat "$WORK/out.log" >&2; fail "the window session ended with $rc"; }
echo ok
