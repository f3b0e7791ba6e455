# A script's leading clock setting holds before the command line runs: the
# first batch line already sees the script's date, however long the engine
# takes to read its script (here a long comment block before the steps).
. "$(dirname "$0")/lib.sh"
dosfile "$WORK/c/SHOW.BAT" "@echo off" "DATE"
awk 'BEGIN { for (i = 0; i < 300000; i++) print "# a comment line that the engine reads before its first step" }' > "$WORK/script"
cat >> "$WORK/script" <<'EOS'
clock 1999-12-31T23:59:50
wait idle
expect Current date is Fri 1999-12-31
key RETURN
wait exit
expect-exit 0
EOS
run --script "$WORK/script" -- SHOW.BAT || fail "the session ended with $?"
