# Naming a batch file in a batch file continues in it for good; CALL comes
# back; arguments reach %1...; a batch file that disappears ends the batch
# with a message.
. "$(dirname "$0")/lib.sh"
dosfile "$WORK/c/A.BAT" "@echo off" "ECHO in A" "B.BAT x y" "ECHO not reached"
dosfile "$WORK/c/B.BAT" "ECHO in B %1 %2 %0" "CALL C.BAT z" "ECHO back in B"
dosfile "$WORK/c/C.BAT" "ECHO in C %1"
dosfile "$WORK/c/GONE.BAT" "@echo off" "ECHO before" "DEL-ME" "ECHO after"
cat > "$WORK/script" <<EOS
wait exit
expect-exit 0
expect in A
expect in B x y B.BAT
expect in C z
expect back in B
expect-not not reached
EOS
run --script "$WORK/script" -- A.BAT || fail "chain session ended with $?"

# A host command removes the batch file that runs it.
dosfile "$WORK/c/GONE.BAT" "@echo off" "ECHO before" "rm GONE.BAT" "ECHO after"
cat > "$WORK/script" <<EOS
wait exit
expect before
expect Batch file missing
expect-not after
EOS
run --script "$WORK/script" -- GONE.BAT || fail "missing-batch session ended with $?"
echo ok
