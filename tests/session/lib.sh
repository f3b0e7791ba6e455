# Shared by the session tests. $PC98 is the launcher, $TDRIVE the directory
# of the test programs (mapped as drive T: and put on the DOS PATH).
set -eu
: "${PC98:?}" "${TDRIVE:?}"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pc98-test-XXXXXX")
WORK=$(cd "$WORK" && pwd -P)
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/data"
mkdir -p "$WORK/c"

fail() { echo "FAIL: $*" >&2; exit 1; }

# dosfile FILE LINE...: a DOS text file (CR LF line ends).
dosfile() {
    f=$1; shift
    : > "$f"
    for l in "$@"; do printf '%s\r\n' "$l" >> "$f"; done
}

# run OPTIONS...: a headless session with C: = $WORK/c and T: the test programs.
run() {
    "$PC98" --display none --drive C="$WORK/c" --drive T="$TDRIVE" --env 'PATH=T:\' "$@"
}

# unix FILE: the file's text without CRs.
unix() { tr -d '\r' < "$1"; }
