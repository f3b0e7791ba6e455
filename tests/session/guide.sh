# The documents against the programs: the user guide's worked example runs
# as the guide writes it (its lines are taken from the guide, so the two
# cannot drift) and the menu it makes works; the check output the guide
# shows is what pc98 check prints; the key table of the guide and the option
# list of docs/launcher.md are what pc98 --help prints; the launcher's
# by-hand menu line works as written.
. "$(dirname "$0")/lib.sh"
DOCS="$(dirname "$0")/../../docs"
GUIDE=$DOCS/user-guide.md

# block MARKER FILE: the fenced block that follows the line MARKER.
block() {
    awk -v m="$1" 'index($0, m) == 1 { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$2"
}

# The key table: the guide's rows are pc98 --help's rows.
"$PC98" --help | sed -n '/^Keys (terminal and window)/,/^The mouse/p' | sed '1d;$d' |
    sed 's/^  \(.\{14\}\)  /\1|/; s/ *|/|/' | awk -F'|' '{ print "| " $1 " | " $2 " |" }' > "$WORK/help-keys"
[ -s "$WORK/help-keys" ] || fail "pc98 --help lists no keys"
awk '/^<!-- key table/ { on = 1; next } /^<!-- end of the key table/ { on = 0 } on && /^\| / && !/^\| Your key/' "$GUIDE" > "$WORK/guide-keys"
diff "$WORK/help-keys" "$WORK/guide-keys" >&2 || fail "the guide's key table is not pc98 --help's"
grep -q '| End, F11 | HELP |' "$WORK/guide-keys" || fail "no HELP row"

# docs/launcher.md shows pc98 --help as it is.
awk '/^## Options/ { on = 1; next } on && /^```/ { if (inside) exit; inside = 1; next } inside' "$DOCS/launcher.md" > "$WORK/doc-help"
"$PC98" --help | diff - "$WORK/doc-help" >&2 || fail "docs/launcher.md's option list is not pc98 --help"

# The worked example, in an empty directory, with pc98 the launcher; the
# menu it starts is driven by a script (the user's keys): item 1's entry
# lists the drive, item 2's shows the host's load.
block '<!-- worked example' "$GUIDE" > "$WORK/example.sh"
grep -q '^pc98 menu mymenu$' "$WORK/example.sh" || fail "the example does not end in pc98 menu: $(cat "$WORK/example.sh")"
cat > "$WORK/try" <<'S'
wait idle
expect page 1/1
key 1 RETURN
wait idle
key RETURN
wait text Press any key
expect MENU.BAT
key SPACE
wait idle
expect page 1/1
key 2 RETURN
wait idle
key RETURN
wait text Press any key
expect load average
key SPACE
wait idle
key ESC
wait idle
key Y
wait exit
expect-exit 0
S
mkdir "$WORK/user"
pc98() {
    if [ "$1" = menu ]; then
        shift
        "$PC98" menu --display none --script "$WORK/try" "$@"
    else
        "$PC98" "$@"
    fi
}
(cd "$WORK/user" && . "$WORK/example.sh") > "$WORK/out" 2> "$WORK/err" ||
    fail "the worked example failed: $(cat "$WORK/out" "$WORK/err")"
grep -qx 'no problems found' "$WORK/out" || fail "the example's check: $(cat "$WORK/out")"
[ ! -s "$WORK/err" ] || fail "the example said on standard error: $(cat "$WORK/err")"
[ "$(grep -c '^TITLE' "$WORK/user/mymenu/MENU/MENU.DAT")" = 4 ] || fail "the example's menu has no four TITLE lines"

# The check output the guide shows, for the title it names.
cp "$WORK/user/mymenu/MENU/MENU.DAT" "$WORK/menu.dat"
LC_ALL=C sed -i "1s/.*/$(printf 'TITLE CN 1. Files\r')/" "$WORK/user/mymenu/MENU/MENU.DAT"
block '<!-- check output' "$GUIDE" > "$WORK/want"
[ -s "$WORK/want" ] || fail "no check output in the guide"
set +e
"$PC98" check "$WORK/user/mymenu" > "$WORK/got"
rc=$?
set -e
diff "$WORK/want" "$WORK/got" >&2 || fail "pc98 check prints other lines than the guide shows"
[ "$rc" = 1 ] || fail "check exit $rc"

# The launcher's by-hand line, as docs/launcher.md writes it (run headless,
# with a script), on the drive the example made, from where it was made.
line=$(grep "^build/pc98 --drive C=mymenu" "$DOCS/launcher.md" | sed 's/ *#.*//')
[ -n "$line" ] || fail "docs/launcher.md has no by-hand menu line"
cp "$WORK/menu.dat" "$WORK/user/mymenu/MENU/MENU.DAT"
printf 'wait idle\nexpect page 1/1\nkey ESC\nwait idle\nkey Y\nwait exit\nexpect-exit 0\n' > "$WORK/quit"
cmd=$(printf '%s\n' "$line" | sed "s|^build/pc98|\"\$PC98\" --display none --script \"\$WORK/quit\"|")
(cd "$WORK/user" && eval "$cmd") || fail "the by-hand line failed: $cmd"
# And the man page's (its text writes a backslash as \e, its drive is ~/mymenu).
line=$(grep '^\$ pc98 --drive C=' "$DOCS/pc98.1.txt" | sed 's/^\$ pc98//; s/\\e/\\/g')
[ -n "$line" ] || fail "the man page has no by-hand menu line"
cmd="\"\$PC98\" --display none --script \"\$WORK/quit\" --timeout 10 $line"
(HOME=$WORK/user && cd "$WORK" && eval "$cmd") || fail "the man page's by-hand line failed: $cmd"
echo ok
