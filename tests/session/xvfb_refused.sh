# The window opens on the display even when the display server turns the
# first connections down (a busy X server does now and then): the launcher
# and the window try again rather than take an off-screen driver that shows
# nothing.
. "$(dirname "$0")/lib.sh"
xvfb_start
python3 "$(dirname "$0")/tools/xgate.py" "$n" 2 "$WORK/gate" &
gpid=$!
trap '[ -n "$ppid" ] && { kill $ppid 2>/dev/null; wait $ppid 2>/dev/null || true; }; kill $gpid $xpid 2>/dev/null || true; rm -rf "$WORK"' EXIT
i=0
while [ ! -s "$WORK/gate" ]; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "the gate did not start"; sleep 0.1
done
gate=$(cat "$WORK/gate")
dosfile "$WORK/c/SHOW.BAT" "@echo off" "ECHO hello-window" "sleep 6"
DISPLAY=":$gate" "$PC98" --drive C="$WORK/c" -- SHOW.BAT > "$WORK/out.log" 2>&1 &
ppid=$!
export DISPLAY=":$n"
i=0
while [ -z "$(win_now)" ]; do
    i=$((i + 1))
    [ $i -lt 50 ] || { cat "$WORK/out.log" >&2; fail "no window on the display"; }
    kill -0 $ppid 2>/dev/null || { cat "$WORK/out.log" >&2; fail "the session ended without a window"; }
    sleep 0.1
done
kill $ppid
rc=0; wait $ppid || rc=$?
ppid=
echo ok
