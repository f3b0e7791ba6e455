# The outside commands: ELIS runs the editor on the host file at the line,
# pcESC prints (to lp when there is one, else to the session's print file,
# which outlives the session in the data directory), MOVBAT does nothing.
. "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/c/MENU" "$WORK/bin"
dosfile "$WORK/c/MENU/MENU.DAT" "line one" "line two"
# An "editor" that notes how it was called.
cat > "$WORK/bin/ed.sh" <<EOS
#!/bin/sh
printf '%s\n' "\$@" > "$WORK/editor-args"
pwd > "$WORK/editor-cwd"
EOS
chmod +x "$WORK/bin/ed.sh"
cat > "$WORK/script" <<EOS
wait exit
expect-exit 0
EOS
LC_ALL=C VISUAL= EDITOR="$WORK/bin/ed.sh" run --script "$WORK/script" -- 'ELIS menu\menu.dat+12' || fail "ELIS session ended with $?"
[ "$(cat "$WORK/editor-args")" = "$(printf '+12\n%s' "$WORK/c/MENU/MENU.DAT")" ] || fail "editor got: $(cat "$WORK/editor-args")"
[ "$(cat "$WORK/editor-cwd")" = "$WORK/c" ] || fail "editor ran in $(cat "$WORK/editor-cwd")"

# pcESC to lp (a fake one first in PATH)
printf '\223\372\226\173 print test\r\nsecond\r\n' > "$WORK/c/TMP.DAT"
cat > "$WORK/bin/lp" <<EOS
#!/bin/sh
cat > "$WORK/lp-got"
echo "request id is fake-1"
EOS
chmod +x "$WORK/bin/lp"
cat > "$WORK/script" <<EOS
wait exit
expect-exit 0
expect request id is fake-1
EOS
PATH="$WORK/bin:$PATH" run --script "$WORK/script" -- pcESC TMP.DAT || fail "pcESC (lp) ended with $?"
[ "$(cat "$WORK/lp-got")" = "$(printf '日本 print test\nsecond')" ] || fail "lp got: $(cat "$WORK/lp-got")"

# pcESC without lp: the print file, kept after the session
if ! command -v lp >/dev/null 2>&1; then
    printf 'wait exit\nexpect-exit 0\n' > "$WORK/script"
    run --script "$WORK/script" -- 'pcESC TMP.DAT' 2> "$WORK/err" || fail "pcESC (file) ended with $?"
    [ "$(cat "$XDG_DATA_HOME/pc98menu/print.txt")" = "$(printf '日本 print test\nsecond')" ] || fail "print file: $(cat "$XDG_DATA_HOME/pc98menu/print.txt")"
    grep -q 'printed output' "$WORK/err" || fail "no note of the print file"
fi

# A print the data directory cannot take (here: a file where its directory
# should be) is kept elsewhere and named; it was lost without a word.
if ! command -v lp >/dev/null 2>&1; then
    : > "$WORK/notadir"
    printf 'wait exit\nexpect-exit 0\n' > "$WORK/script"
    XDG_DATA_HOME="$WORK/notadir/data" run --script "$WORK/script" -- 'pcESC TMP.DAT' 2> "$WORK/err" ||
        fail "pcESC (no data directory) ended with $?: $(cat "$WORK/err")"
    grep -q 'printed output appended' "$WORK/err" && fail "said appended: $(cat "$WORK/err")"
    kept=$(sed -n 's/^pc98: .* it is kept in \(.*\)$/\1/p' "$WORK/err")
    [ -n "$kept" ] && [ "$(cat "$kept")" = "$(printf '日本 print test\nsecond')" ] ||
        fail "the print is not where it is said to be: $(cat "$WORK/err")"
    rm -f "$kept"
fi

# MOVBAT /U >NUL: nothing, exit 0
printf 'wait exit\nexpect-exit 0\nexpect-not MOVBAT\n' > "$WORK/script"
run --script "$WORK/script" -- 'MOVBAT /U >NUL' || fail "MOVBAT ended with $?"
echo ok
