# One session on a drive C: at a time: a second session on a directory that
# a running session has as C: is refused at once, with a non-zero exit and a
# message that says the drive is in use and how to start on another one; a
# session on another directory runs beside it; and a killed session's lock
# never blocks the next start.
. "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/other"
printf 'touch started\nexec sleep 30\n' > "$WORK/c/hold.sh"
"$PC98" --display none --drive C="$WORK/c" -- 'sh hold.sh' > /dev/null 2>&1 &
first=$!
i=0
while [ ! -e "$WORK/c/started" ]; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "the first session did not start its command"; sleep 0.05
done
set +e
"$PC98" --display none --drive C="$WORK/c" -- 'ECHO second' > "$WORK/out" 2> "$WORK/err"
rc=$?
set -e
[ $rc -ne 0 ] || fail "the second session on the same drive was not refused"
grep -q "in use by another session" "$WORK/err" || fail "message: $(cat "$WORK/err")"
grep -q -- "--drive C=" "$WORK/err" || fail "the message does not tell how to use another drive: $(cat "$WORK/err")"
grep -q second "$WORK/out" && fail "the second session ran its command"
# Another directory as C: is no other session's.
"$PC98" --display none --drive C="$WORK/other" -- 'ECHO beside' | grep -q beside || fail "a session on another drive was refused"
# The first session killed outright: the next start on its drive works.
kill -KILL $first
wait $first 2>/dev/null || true
"$PC98" --display none --drive C="$WORK/c" -- 'ECHO after-kill' | grep -q after-kill || fail "the killed session's lock blocked the next start"
echo ok
