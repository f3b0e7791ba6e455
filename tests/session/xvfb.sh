# The window front end under Xvfb: the window opens on the display, shows
# the session, and takes a screenshot of it on request.
. "$(dirname "$0")/lib.sh"
OUT=${SESSION_OUT:-$WORK/out}
mkdir -p "$OUT"
xvfb_start
shot="$OUT/window.png"
rm -f "$shot" "$shot.req"
dosfile "$WORK/c/SHOW.BAT" "@echo off" "ECHO hello-window" "VER" "sleep 4"
DISPLAY=":$n" PC98_WINDOW_SHOT="$shot" "$PC98" --display window --drive C="$WORK/c" -- SHOW.BAT > "$WORK/out.log" 2>&1 &
ppid=$!
sleep 2
: > "$shot.req"
i=0
while [ -e "$shot.req" ] || [ ! -s "$shot" ]; do
    i=$((i + 1))
    [ $i -lt 100 ] || { cat "$WORK/out.log" >&2; fail "no screenshot"; }
    sleep 0.1
done
rc=0; wait $ppid || rc=$?
ppid=
[ "$rc" = 0 ] || { cat "$WORK/out.log" >&2; fail "window session ended with $rc"; }
# A PNG of the machine's picture: 640 x 400, or as the window shows it (2x).
[ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "screenshot is no PNG"
size=$(od -An -tu1 -j16 -N8 "$shot" | tr -s ' ' | sed 's/^ //')
[ "$size" = "0 0 2 128 0 0 1 144" ] || [ "$size" = "0 0 5 0 0 0 3 32" ] || fail "screenshot is neither 640 x 400 nor 1280 x 800"
# The picture is not blank: it has the session's text in it (its size as a
# compressed PNG says so without a decoder: an all-black frame is tiny).
[ "$(wc -c < "$shot")" -gt 1500 ] || fail "screenshot looks empty"
echo "screenshot: $shot"
echo ok
