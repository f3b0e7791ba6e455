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

# menu_drive DIR [ITEMS [SAVER]]: a menu drive laid out as a user installs
# one: MENU.BAT running PELMO.EXE, MENU\PELMO.EXE a link to the built one,
# a PELMO.cfg naming MENU.DAT, FKEY.DAT, CALE.DAT, MENU.MEM and 30EXE.DAT in
# C:\MENU (ITEMS items on the first page, default 2; SAVER the screen saver's
# command line, default SHUTTER), and the work directory TMP. The menu files
# themselves are the test's.
menu_drive() {
    mkdir -p "$1/MENU" "$1/TMP"
    ln -sf "$(dirname "$PC98")/dos/PELMO.EXE" "$1/MENU/PELMO.EXE"
    dosfile "$1/MENU.BAT" "@echo off" "PELMO.EXE"
    dosfile "$1/MENU/PELMO.cfg" \
      "bat_file:C:\\MENU.BAT" "menu_dat:C:\\MENU\\MENU.DAT" "func_dat:C:\\MENU\\FKEY.DAT" \
      "cale_dat:C:\\MENU\\CALE.DAT" "menu_mem:C:\\MENU\\MENU.MEM" "1menu_no:${2:-2}" \
      "shutter_:${3:-SHUTTER}" "30exedat:C:\\MENU\\30EXE.DAT"
}

# xvfb_start: an X server of its own on the first free display number
# (":$n"), waited for; at the end the session $ppid (when set) ends before
# the server does (a window session whose server goes away first can leave
# its programs behind), then the server.
# The window: the first one shown may be made again (with the renderer's
# visual) under a new id, so every step asks for the visible one anew.
win_now() { xdotool search --onlyvisible --name '^PC-9801$' 2>/dev/null | tail -1; }
# An xdotool step on the window, again when the window was made again
# between the search and the step (X reports BadWindow; nothing was sent).
on_win() {
    step=$1; shift
    for try in 1 2 3 4 5 6 7 8 9 10; do
        xdotool "$step" --window "$(win_now)" "$@" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "xdotool $step found no window"
}
# picture_request FILE LOG: the front end's picture into FILE now (it was
# started with FILE as its PC98_WINDOW_SHOT or PC98_TTY_SHOT: it saves on
# FILE.req and removes the request); LOG is shown when none comes.
picture_request() {
    rm -f "$1"
    : > "$1.req"
    t=0
    while [ -e "$1.req" ] || [ ! -s "$1" ]; do
        t=$((t + 1)); [ $t -lt 100 ] || { cat "$2" >&2; fail "no picture from the front end ($1)"; }
        sleep 0.05
    done
}
xvfb_start() {
    n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1400x900x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
    xpid=$!
    ppid=
    trap '[ -n "$ppid" ] && { kill $ppid 2>/dev/null; wait $ppid 2>/dev/null || true; }; kill $xpid 2>/dev/null || true; rm -rf "$WORK"' EXIT
    i=0
    while [ ! -e "/tmp/.X11-unix/X$n" ]; do
        i=$((i + 1)); [ $i -lt 100 ] || fail "Xvfb did not start"; sleep 0.1
    done
}

# elis_drive WORDS: a menu drive made by `pc98 new` in $WORK/d, its menu
# file in $M (its text before in $WORK/orig), and in $WORK/want the text an
# edit that adds （WORDS） to its title ファイルの一覧 makes of it.
elis_drive() {
    "$PC98" new "$WORK/d" > /dev/null || fail "pc98 new failed"
    M=$WORK/d/MENU/MENU.DAT
    cp -p "$M" "$WORK/orig"
    mkdir -p "$WORK/tmp"
    iconv -f CP932 -t UTF-8 "$WORK/orig" | sed "s/ファイルの一覧/ファイルの一覧（$1）/" | iconv -f UTF-8 -t CP932 > "$WORK/want"
}

# edit_and_stay FILE WORDS [SECONDS]: an editor (the script FILE) that makes
# that edit in the file it is given, says so in $WORK/saved and stays until
# a hang-up or TERM, which it notes in $WORK/ended; it then ends at once, or
# SECONDS later (ignoring more of them meanwhile).
edit_and_stay() {
    if [ -n "${3:-}" ]; then on_end="trap \"\" HUP TERM; kill \$s 2>/dev/null"; after="sleep $3; "
    else on_end="kill \$s 2>/dev/null"; after=""; fi
    cat > "$1" <<EOS
#!/bin/sh
trap '$on_end; echo HUP > "$WORK/ended"; ${after}exit 129' HUP
trap '$on_end; echo TERM > "$WORK/ended"; ${after}exit 143' TERM
sed -i "s/ファイルの一覧/ファイルの一覧（$2）/" "\$2"
: > "$WORK/saved"
while :; do sleep 5 & s=\$!; wait \$s; done
EOS
    chmod +x "$1"
}
