# Commands that name no program on the drives run in the host shell, in the
# host directory of the current DOS directory; their output comes onto the
# DOS console, redirections name DOS files, exit codes become ERRORLEVEL.
# With hostshell=off they are bad commands.
. "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/c/sub"
dosfile "$WORK/c/IN.TXT" "lower case text"
dosfile "$WORK/c/HOST.BAT" \
  "@echo off" \
  "CD SUB" \
  "pwd > WHERE.TXT" \
  "echo hello-from-host" \
  "tr a-z A-Z < ..\\IN.TXT > UP.TXT" \
  "sh -c \"exit 5\"" \
  "IF ERRORLEVEL 5 ECHO host exit five" \
  "printf '\\346\\227\\245\\346\\234\\254\\n'"
cat > "$WORK/script" <<EOS
wait exit
expect-exit 0
expect hello-from-host
expect host exit five
expect 日本
EOS
run --script "$WORK/script" -- HOST.BAT || fail "session ended with $?"
[ "$(cat "$WORK/c/sub/WHERE.TXT")" = "$WORK/c/sub" ] || fail "host command ran in $(cat "$WORK/c/sub/WHERE.TXT")"
[ "$(unix "$WORK/c/sub/UP.TXT")" = "LOWER CASE TEXT" ] || fail "UP.TXT: $(cat "$WORK/c/sub/UP.TXT")"

cat > "$WORK/script" <<EOS
wait exit
expect-exit 1
expect Bad command or file name
EOS
run --machine hostshell=off --script "$WORK/script" -- pwd || fail "hostshell=off session ended with $?"
# A word the host has no program for is no command either, as DOS says it
# (not the host shell's "not found").
cat > "$WORK/script" <<EOS
wait exit
expect-exit 1
expect Bad command or file name
expect-not not found
EOS
run --script "$WORK/script" -- 'attrib +r x.txt' || fail "attrib session ended with $?"
# Names are in any case on DOS: the DOS commands that the host has as
# programs doing the same (SORT, MORE), typed in upper case from habit, are
# the host's. Other names are not changed: TR (no DOS command) stays a bad
# command, and so does FIND (the host's find looks for files, not for text).
dosfile "$WORK/c/TWO.TXT" "pear" "apple"
dosfile "$WORK/c/UPPER.BAT" "@echo off" "SORT < TWO.TXT > SORTED.TXT" "TYPE TWO.TXT | MORE > PAGED.TXT"
run -- UPPER.BAT > "$WORK/out" 2>&1 || fail "upper-case host names: exit $?, $(cat "$WORK/out")"
[ "$(unix "$WORK/c/SORTED.TXT" | tr '\n' ' ')" = "apple pear " ] || fail "SORT: $(cat "$WORK/out" "$WORK/c/SORTED.TXT")"
[ "$(unix "$WORK/c/PAGED.TXT" | tr '\n' ' ')" = "pear apple " ] || fail "MORE: $(cat "$WORK/out" "$WORK/c/PAGED.TXT")"
for line in 'TR a-z A-Z < TWO.TXT' 'FIND "pear" TWO.TXT'; do
cat > "$WORK/script" <<EOS
wait exit
expect-exit 1
expect Bad command or file name
expect-not No such file
expect-not PEAR
EOS
run --script "$WORK/script" -- "$line" || fail "$line: session ended with $?"
done

# A file name that a FOR's wildcard finds is one word to the host shell, as
# it stands: the backquotes, $( ) and & that DOS names may hold are no
# syntax (a name ran commands of its own).
mkdir -p "$WORK/c/names" "$WORK/bin"
printf '#!/bin/sh\necho ran >> "%s"\n' "$WORK/hit" > "$WORK/bin/HIT"
chmod +x "$WORK/bin/HIT"
: > "$WORK/c/names/A\`HIT\`.TXT"
: > "$WORK/c/names/B&HIT.TXT"
: > "$WORK/c/names/C\$(HIT).TXT"
: > "$WORK/c/names/PLAIN.TXT"
echo "typed" > "$WORK/c/names/A\`HIT\`.TXT"
dosfile "$WORK/c/NAMES.BAT" "@echo off" "CD NAMES" "FOR %%F IN (*.TXT) DO printf '[%%s]\\n' %%F" \
  "FOR %%F IN (A*.TXT) DO TYPE %%F"
PATH="$WORK/bin:$PATH" run -- NAMES.BAT > "$WORK/out" 2>&1
[ -e "$WORK/hit" ] && fail "a file name ran a command: $(cat "$WORK/out")"
for n in '[A`HIT`.TXT]' '[B&HIT.TXT]' '[C$(HIT).TXT]' '[PLAIN.TXT]' 'typed'; do
  grep -qF "$n" "$WORK/out" || fail "the name $n as it stands: $(cat "$WORK/out")"
done

# Without a script the launcher ends with the command line's exit code.
rc=0; run -- SAY /E:42 done || rc=$?
[ "$rc" = 42 ] || fail "exit code $rc, not 42"
rc=0; run -- 'sh -c "exit 9"' || rc=$?
[ "$rc" = 9 ] || fail "host exit code $rc, not 9"
# A line that starts with a dash is the shell's command, not its option.
rc=0; run -- '-no-such-command' > "$WORK/out" 2>&1 || rc=$?
[ "$rc" = 127 ] && grep -q -- '-no-such-command: not found' "$WORK/out" || fail "a dash line: exit $rc, $(cat "$WORK/out")"
echo ok
