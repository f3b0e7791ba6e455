# ELIS when the session ends while the editor runs (SIGTERM or SIGHUP to
# pc98, pc98 killed outright): the editor gets the signal, and what it had
# saved in its copy comes back into the file as Shift-JIS with CR LF, as after
# an ordinary end. Where it cannot come back (text Shift-JIS cannot hold, an
# editor that had to be killed) the file stays as it was and the copy is kept
# beside it under the name the message gives. Editing the file itself, the
# editor ends before the session does.
. "$(dirname "$0")/lib.sh"
# The file as it must be after the edit: line 2 changed, in Shift-JIS with CR LF.
elis_drive 詳しく
mkdir -p "$WORK/bin"
grep -q "$(printf '\r')" "$WORK/want" || fail "the wanted file has no CR LF"

# The editors save their change, say so in $WORK/saved and stay until the
# hang-up or TERM (noted in $WORK/ended); "stubborn" stays through them.
cat > "$WORK/bin/change" <<EOS
#!/bin/sh
trap 'kill \$s 2>/dev/null; echo HUP > "$WORK/ended"; exit 129' HUP
trap 'kill \$s 2>/dev/null; echo TERM > "$WORK/ended"; exit 143' TERM
echo \$\$ > "$WORK/editor.pid"
sed -i "s/ファイルの一覧/ファイルの一覧（詳しく）/" "\$2"
: > "$WORK/saved"
while :; do sleep 5 & s=\$!; wait \$s; done
EOS
cat > "$WORK/bin/hangul" <<EOS
#!/bin/sh
trap 'kill \$s 2>/dev/null; exit 129' HUP TERM
sed -i '3s/.*/echo 한국어/' "\$2"
: > "$WORK/saved"
while :; do sleep 5 & s=\$!; wait \$s; done
EOS
cat > "$WORK/bin/stubborn" <<EOS
#!/bin/sh
trap '' HUP TERM
echo \$\$ > "$WORK/editor.pid"
sed -i "s/ファイルの一覧/ファイルの一覧（詳しく）/" "\$2"
: > "$WORK/saved"
while :; do sleep 5; done
EOS
# Editing the file itself (a Shift-JIS locale): on the hang-up it writes
# one more line into the file before it ends, as an editor saving on its way
# out would.
cat > "$WORK/bin/direct" <<EOS
#!/bin/sh
trap 'kill \$s 2>/dev/null; printf "echo bye\r\n" >> "\$2"; exit 129' HUP TERM
echo \$\$ > "$WORK/editor.pid"
: > "$WORK/saved"
while :; do sleep 5 & s=\$!; wait \$s; done
EOS
chmod +x "$WORK/bin/change" "$WORK/bin/hangul" "$WORK/bin/stubborn" "$WORK/bin/direct"
printf 'wait exit\n' > "$WORK/script"

wait_for() {  # wait_for FILE WHAT: until FILE exists (10 s)
    i=0
    while [ ! -e "$1" ]; do
        i=$((i + 1)); [ $i -lt 200 ] || fail "$2 (after 10 s; $(cat "$WORK/err"))"; sleep 0.05
    done
}
# start EDITOR LOCALE MODE: a session editing MENU.DAT in the background
# (MODE script: a scripted session, the editor on a terminal of its own;
# plain: a session without a script, the editor in the session's group), up
# to the moment the editor has saved. $pid is pc98's.
start() {
    cp -p "$WORK/orig" "$M"
    rm -rf "$WORK/saved" "$WORK/ended" "$WORK/editor.pid" "$WORK/d/MENU/MENU.DAT.elis"*
    if [ "$3" = script ]; then set -- "$1" "$2" --script "$WORK/script"; else set -- "$1" "$2" --clock real; fi
    VISUAL="$WORK/bin/$1" LC_ALL=$2 TMPDIR="$WORK/tmp" "$PC98" --display none --drive C="$WORK/d" "$3" "$4" \
        -- 'ELIS C:\MENU\MENU.DAT+2' < /dev/null > /dev/null 2> "$WORK/err" &
    pid=$!
    wait_for "$WORK/saved" "the editor did not save"
}
# end SIGNAL EXIT: the signal to pc98, which must end with EXIT.
end() {
    kill -"$1" $pid
    rc=0; wait $pid || rc=$?
    [ "$rc" = "$2" ] || fail "SIG$1: pc98 ended with $rc, not $2 ($(cat "$WORK/err"))"
}
# No process of the edit and no copy are left.
nothing_left() {
    if [ -s "$WORK/editor.pid" ] && kill -0 "$(cat "$WORK/editor.pid")" 2>/dev/null; then
        fail "$1: the editor is still running"
    fi
    [ -z "$(ls -A "$WORK/tmp")" ] || fail "$1: left in the temporary directory: $(ls -A "$WORK/tmp")"
}
kept_copy() {  # the copy that the message names
    sed -n '/Your text is kept in$/{n;p}' "$WORK/err"
}

# The editor's saved change survives SIGTERM and SIGHUP, with the editor on a
# terminal of its own and in the session's group; the editor itself got the
# signal and ended.
for case in "TERM 143 script" "HUP 129 script" "TERM 143 plain" "HUP 129 plain"; do
    set -- $case
    start change C.UTF-8 "$3"
    end "$1" "$2"
    cmp -s "$M" "$WORK/want" || fail "SIG$1 ($3): the saved edit is not in the file: $(iconv -f CP932 -t UTF-8 "$M" | sed -n 2p)"
    [ -s "$WORK/ended" ] || fail "SIG$1 ($3): the editor got no signal"
    grep -q 'MENU.DAT' "$WORK/err" || fail "SIG$1 ($3): no word of the edit on standard error"
    nothing_left "SIG$1 ($3)"
done

# pc98 killed outright: nothing of it runs, but the session's programs get
# their SIGTERM from the kernel and the edit still comes back.
start change C.UTF-8 script
kill -KILL $pid
{ wait $pid; } 2> /dev/null || true
i=0
until cmp -s "$M" "$WORK/want"; do
    i=$((i + 1)); [ $i -lt 200 ] || fail "SIGKILL: the saved edit did not come back ($(cat "$WORK/err"))"; sleep 0.05
done
wait_for "$WORK/ended" "SIGKILL: the editor got no signal"
i=0
until [ -z "$(ls -A "$WORK/tmp" | grep elis)" ]; do
    i=$((i + 1)); [ $i -lt 200 ] || fail "SIGKILL: the copy was not cleared: $(ls -A "$WORK/tmp")"; sleep 0.05
done
rm -rf "$WORK/tmp"/pc98-*  # the killed launcher's own directory

# Text that Shift-JIS cannot hold: the file stays, the copy is kept beside it
# and named.
start hangul C.UTF-8 script
end TERM 143
cmp -s "$M" "$WORK/orig" || fail "hangul: the file changed"
[ "$(kept_copy)" = "$M.elis" ] || fail "hangul: the message gives '$(kept_copy)' ($(cat "$WORK/err"))"
[ "$(sed -n 3p "$M.elis")" = "echo 한국어" ] || fail "hangul: the kept copy lost the text"
nothing_left hangul

# An editor that stays through the hang-up and TERM is killed in the end: what
# it was doing then is not known, so its copy is kept and named, not written.
start stubborn C.UTF-8 script
end HUP 129
cmp -s "$M" "$WORK/orig" || fail "stubborn: the file changed"
[ "$(kept_copy)" = "$M.elis" ] || fail "stubborn: the message gives '$(kept_copy)' ($(cat "$WORK/err"))"
[ "$(iconv -f UTF-8 -t CP932 "$M.elis" | sed 's/$/\r/')" = "$(cat "$WORK/want")" ] || fail "stubborn: the kept copy is not the saved text"
nothing_left stubborn

# The file itself: the editor finishes before the session ends.
for case in "TERM 143 script" "HUP 129 plain"; do
    set -- $case
    start direct ja_JP.SJIS "$3"
    end "$1" "$2"
    [ "$(tail -n 1 "$M")" = "$(printf 'echo bye\r')" ] || fail "SIG$1 ($3): the editor's last write is not in the file"
    nothing_left "SIG$1 ($3), the file itself"
done
echo ok
