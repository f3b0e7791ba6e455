# The script language: every step once at the interactive prompt, then the
# exit codes 0, 2 (bad line, bad option), 3 (failed expectations) and 4
# (timeout).
. "$(dirname "$0")/lib.sh"
OUT=${SESSION_OUT:-$WORK/out}
mkdir -p "$OUT"
cat > "$WORK/script" <<EOS
# the prompt comes up
wait idle
expect C:\>
# the clock, shown by the prompt as DATE and TIME show it; machine time
# moves with wait N s
clock 2030-01-02T03:04:05
type PROMPT \$D \$T\$G
key RETURN
wait idle
expect Wed 2030-01-02  3:04:05.00>
wait 2 s
key RETURN
wait idle
expect Wed 2030-01-02  3:04:07.00>
wait 500 ms
type PROMPT
key 0x1C0D
wait idle
# ESC drops the typed line, BS a character
type XYZZY
key ESC
type VERX
key BS RETURN
wait idle
expect MS-DOS Version
expect-not XYZZY
expect-not VERX
# shift keys and the mouse, as a program sees them
hold shift ctrl
type PROBE
key RETURN
wait idle
expect shift=11
release shift ctrl
mouse 100 200 left
type PROBE
key RETURN
wait idle
expect shift=00 mouse=100,200,1
mouse 5 6
type EXIT 3
key RETURN
wait exit
expect-exit 3
# the machine is still there after the end
expect C:\>EXIT 3
screen $OUT/script-screen.txt
attrs $OUT/script-attrs.txt
snapshot $OUT/script.png
EOS
run --script "$WORK/script" || fail "the full script ended with $?"
[ "$(wc -l < "$OUT/script-screen.txt")" = 25 ] || fail "screen dump has $(wc -l < "$OUT/script-screen.txt") lines"
grep -q 'C:\\>PROBE' "$OUT/script-screen.txt" || fail "screen dump lacks the prompt"
[ "$(wc -l < "$OUT/script-attrs.txt")" = 25 ] || fail "attribute dump lines"
head -1 "$OUT/script-attrs.txt" | grep -Eq '^([0-9A-F]{2} ){79}[0-9A-F]{2}$' || fail "attribute dump format"
[ "$(head -c 8 "$OUT/script.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "snapshot is no PNG"

expect_rc() {  # expect_rc CODE PATTERN OPTIONS...: the launcher's exit code and message
    want=$1 pat=$2; shift 2
    rc=0; run "$@" 2> "$WORK/err" || rc=$?
    [ "$rc" = "$want" ] || { cat "$WORK/err" >&2; fail "exit code $rc, not $want, for: $*"; }
    grep -q -- "$pat" "$WORK/err" || { cat "$WORK/err" >&2; fail "no message '$pat' for: $*"; }
}

# 2: a bad line (nothing runs), a bad option, a bad machine key
printf 'wait idle\n\nfrobnicate 3\nkey NOSUCHKEY\n' > "$WORK/bad"
expect_rc 2 'bad:3: unknown step' --script "$WORK/bad"
grep -q 'bad:4: unknown key' "$WORK/err" || fail "second bad line not reported"
expect_rc 2 "unknown option '--bogus'" --bogus
# A short option is no command line (it would reach the host shell as one).
expect_rc 2 "unknown option '-v'" -v
expect_rc 2 "unknown option '-x'" --timeout 5 -x
rc=0; "$PC98" menu -x "$WORK/c" 2> "$WORK/err" || rc=$?
[ "$rc" = 2 ] && grep -q "unknown option '-x'" "$WORK/err" || fail "pc98 menu -x: exit $rc, $(cat "$WORK/err")"
expect_rc 2 'unknown processor' --machine cpu=999
expect_rc 2 'sim=YYYY' --clock sim=2030-02-30T00:00:00

# 3: each kind of expectation failing, with its line
printf 'wait idle\nexpect NOT ON THE SCREEN\n' > "$WORK/e1"
expect_rc 3 'e1:2: expect:' --script "$WORK/e1"
grep -q 'C:\\>' "$WORK/err" || fail "the failed expectation shows no screen"
printf 'wait idle\nexpect-not C:\\>\n' > "$WORK/e2"
expect_rc 3 'e2:2: expect-not' --script "$WORK/e2"
printf 'wait exit\nexpect-exit 1\n' > "$WORK/e3"
expect_rc 3 'e3:2: expect-exit: the exit code is 0' --script "$WORK/e3" -- VER

# wait text: a host program that is quiet before it writes (wait idle would
# return while it is quiet); the command line ending without the text fails.
printf 'sleep 0.5\necho late-output\n' > "$WORK/c/late.sh"
printf 'wait text late-output\nwait exit\nexpect-exit 0\n' > "$WORK/wt"
run --script "$WORK/wt" -- 'sh late.sh' || fail "wait text ended with $?"
printf 'wait text never-shown\n' > "$WORK/wt2"
expect_rc 3 'wt2:1: wait text: the command line ended without "never-shown"' --script "$WORK/wt2" -- 'ECHO other'

# 4: a wait that runs past --timeout
printf 'wait idle\nwait exit\n' > "$WORK/t"
expect_rc 4 't:2: wait exit' --timeout 1 --script "$WORK/t"
echo ok
