# A DOS program that a signal ends (killed, crashed) ends batch processing:
# the lines after it are not run. (The menu's batch file holds the last
# hand-off's commands after the menu's own line until the menu has started:
# a menu killed at once must not run them again.)
. "$(dirname "$0")/lib.sh"
dosfile "$WORK/c/K.BAT" "@echo off" "LATE 30 0 X" "ECHO ran>>C:\\RAN.TXT"
"$PC98" --display none --clock real --drive C="$WORK/c" --drive T="$TDRIVE" --env 'PATH=T:\' -- K.BAT > "$WORK/out" 2>&1 &
session=$!
# this session's LATE.EXE: the launcher's child's child
i=0
victim=
while [ -z "$victim" ]; do
    i=$((i + 1)); [ $i -lt 200 ] || { kill "$session"; fail "LATE.EXE never started"; }
    sleep 0.05
    for c in $(pgrep -P "$session"); do victim=$(pgrep -P "$c" -f LATE.EXE); done
done
kill -KILL $victim
i=0
while kill -0 "$session" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 200 ] || { kill "$session"; fail "the session went on after its program was killed"; }
    sleep 0.05
done
[ ! -e "$WORK/c/RAN.TXT" ] || fail "the line after the killed program ran"
echo ok
