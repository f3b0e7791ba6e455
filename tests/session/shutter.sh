# The screen saver in a whole session with simulated time: started at second
# 50 its first clock goes at once and the second stays until ten seconds past
# the next minute; every clock stays on the screen over many places; a key
# ends it with the text screen cleared and exit code 0. A snapshot of a clock
# face goes to $SESSION_OUT.
. "$(dirname "$0")/lib.sh"
OUT=${SESSION_OUT:-$WORK/out}
mkdir -p "$OUT"
: > "$WORK/s"
echo "wait 1500 ms" >> "$WORK/s"
echo "snapshot $OUT/shutter-clock.png" >> "$WORK/s"
for n in $(seq 1 240); do
  echo "screen $WORK/d$n.txt" >> "$WORK/s"
  echo "wait 1 s" >> "$WORK/s"
done
cat >> "$WORK/s" <<EOF
key SPACE
wait exit
expect-exit 0
screen $WORK/end.txt
EOF
"$PC98" --display none --drive C="$WORK/c" --clock sim=2026-12-20T09:00:50 --timeout 30 \
  --script "$WORK/s" -- SHUTTER.EXE || fail "the saver's session ended with $?"

# The caption "時刻 HH:MM:SS" of each dump: its row, column and time.
: > "$WORK/places"
for n in $(seq 1 240); do
  awk -v n=$n '/時刻 [0-9][0-9]:/ {
      i = index($0, "時刻"); pre = substr($0, 1, i - 1)
      print n, NR, length(pre) + 1, substr($0, i + length("時刻 "), 8); found = 1 }
    END { if (!found) print n, "none" }' "$WORK/d$n.txt" >> "$WORK/places"
done
# between two clocks (closing and opening) a dump may catch no caption
grep -v none "$WORK/places" > "$WORK/shown"
[ "$(wc -l < "$WORK/shown")" -ge 200 ] || fail "a clock in only $(wc -l < "$WORK/shown") of 240 dumps"
# caption column (x - 44) / 8 for x 84-556: 5-64; row (y + 74) / 16 + 1 for y 102-294: 12-24
awk '$3 < 5 || $3 > 64 || $2 < 12 || $2 > 24 { print; bad = 1 } END { exit bad }' "$WORK/shown" \
  || fail "a clock off its range: $(awk '$3 < 5 || $3 > 64 || $2 < 12 || $2 > 24' "$WORK/shown" | head -1)"
# the clock of second 51 stays until 09:01:10 (the first, of second 50, went at once)
first=$(awk '$4 == "09:00:52" { print $2, $3 }' "$WORK/shown")
[ -n "$first" ] || fail "no clock at 09:00:52"
[ "$(awk '$4 == "09:01:05" { print $2, $3 }' "$WORK/shown")" = "$first" ] || fail "the clock of 09:00:52 moved before 09:01:05"
[ "$(awk '$4 == "09:01:12" { print $2, $3 }' "$WORK/shown")" != "$first" ] || fail "the clock of 09:00:52 still there at 09:01:12"
# many places, each kept about ten seconds
moves=$(awk '{ p = $2 " " $3 } p != last { m++ } { last = p } END { print m }' "$WORK/shown")
[ "$moves" -ge 20 ] || fail "only $moves places in four minutes"
places=$(awk '{ print $2, $3 }' "$WORK/shown" | sort -u | wc -l)
[ "$places" -ge 15 ] || fail "only $places different places"
# the key ending leaves no text but the console's function-key row
[ "$(head -24 "$WORK/end.txt" | tr -d ' \n')" = "" ] || fail "text left after the key: $(head -24 "$WORK/end.txt" | tr -s ' ')"
exit 0
