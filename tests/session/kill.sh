# Real sessions killed at random moments (the launcher, COMMAND.COM, PELMO
# or a child), and once exactly between the two renames of a commit: the
# batch file is never lost, every next start brings the menu up, and PELMO
# killed at the menu after an entry ran never runs that entry again. A few
# rounds here; scripts/kill-sessions.sh ROUNDS runs the long version.
. "$(dirname "$0")/lib.sh"
sh "$(dirname "$0")/../../scripts/kill-sessions.sh" 6 "$PC98" || fail "a batch file was lost or a next start failed"
echo ok
