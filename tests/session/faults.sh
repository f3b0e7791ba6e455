# A failing disk while the menu's M command puts the chosen cursor shape in
# place (a full disk, a refusal, an I/O error, a failing rename, PELMO killed
# right after a step), injected through PC98_FAULT: mouse.dat is afterwards
# the old shape or the new one, never a part of one or none, a choice that
# could not be put in place says so and leaves the menu up, and the next
# start shows the menu and replaces it on the next choice. A start on a disk
# that cannot take the work files says so, and the menu still quits.
. "$(dirname "$0")/lib.sh"
DOS=$(dirname "$PC98")/dos
SRC=$(cd "$(dirname "$0")/../.." && pwd)
M=$WORK/c/MENU
mkdir -p "$M" "$WORK/c/TMP"
menu_drive "$WORK/c" 2
dosfile "$M/MENU.DAT" "TITLE CN one" "SUBMENU WT a" "ECHO a" "TITLE CN end" "SUBMENU WT end"
dosfile "$M/FKEY.DAT" "FUNC01 ONE" "ECHO F1" "FUNC"
: > "$M/CALE.DAT"
: > "$M/30EXE.DAT"
cp "$SRC/demo/MENU/mouse.dat" "$WORK/old"
{ cat "$SRC/demo/MENU/HEART.MOT"; printf '; the new shape\r\n'; } > "$WORK/new"

session() {  # session SCRIPT [FAULT]
    PC98_FAULT=${2:-} "$PC98" --display none --drive C="$WORK/c" --env 'TMP=C:\TMP' --env 'PATH=C:\MENU' \
        --script "$1" --timeout 20 -- 'C:\MENU.BAT'
}
# M, then RETURN on the only shape of the directory, then quit.
cat > "$WORK/choose" <<EOS
wait idle
expect page 1/1
key M
wait idle
expect ﾏｳｽ選択
key RETURN
wait idle
key ESC
wait idle
key Y
wait exit
EOS
cat > "$WORK/choose_ok" <<EOS
$(cat "$WORK/choose")
expect-exit 0
EOS
# The same choice when the shape cannot be put in place: the menu says so
# and stays up.
cat > "$WORK/refused" <<EOS
wait idle
key M
wait idle
key RETURN
wait idle
expect カーソルファイルを書き込めません
key RETURN
wait idle
expect page 1/1
key ESC
wait idle
key Y
wait exit
expect-exit 0
EOS
# The faults that leave the old shape in place without a kill.
REFUSED="create:MOUSE.\$\$\$:EACCES write:MOUSE.\$\$\$:ENOSPC write:MOUSE.\$\$\$:EIO rename:mouse.dat:EIO
         rename:MOUSE.\$\$\$:EACCES delete:MOUSE.BAK:EACCES"
mouse_files() { (cd "$M" && ls | grep -i '^mouse\.' | tr '\n' ' '); }
# mouse.dat's host file (DOS names have no case: a rename may give it upper case)
mdat() { f=$(cd "$M" && ls | grep -ix 'mouse.dat' | head -1); echo "$M/${f:-mouse.dat}"; }

for fault in create:mouse.dat:ENOSPC create:mouse.dat:EACCES create:mouse.dat:EIO create:mouse.dat:kill \
             write:mouse.dat:ENOSPC write:mouse.dat:EIO write:mouse.dat:kill \
             create:MOUSE.\$\$\$:EACCES create:MOUSE.\$\$\$:kill \
             write:MOUSE.\$\$\$:ENOSPC write:MOUSE.\$\$\$:EIO write:MOUSE.\$\$\$:kill \
             rename:mouse.dat:EIO rename:mouse.dat:kill rename:MOUSE.\$\$\$:EACCES rename:MOUSE.\$\$\$:kill \
             delete:MOUSE.BAK:EACCES delete:MOUSE.BAK:kill; do
    rm -f "$M"/*.MOT "$M"/MOUSE.* "$M"/mouse.*
    cp "$WORK/old" "$M/mouse.dat"
    cp "$WORK/new" "$M/NEW.MOT"
    # a backup from an earlier choice, so that its removal is a step too
    cp "$WORK/old" "$M/MOUSE.BAK"
    case " $(echo $REFUSED) " in
    *" $fault "*)
        session "$WORK/refused" "$fault" > "$WORK/out" 2>&1 || fail "$fault: not said: $(cat "$WORK/out")"
        cmp -s "$(mdat)" "$WORK/old" || fail "$fault: mouse.dat is not the old shape" ;;
    *) session "$WORK/choose" "$fault" > "$WORK/out" 2>&1 || true ;;
    esac
    dosfile "$WORK/c/MENU.BAT" "@echo off" "PELMO.EXE"  # a kill may leave the cycle's form
    if cmp -s "$(mdat)" "$WORK/old"; then :
    elif cmp -s "$(mdat)" "$WORK/new"; then :
    else fail "$fault: mouse.dat is neither shape: $(mouse_files) $(od -c "$(mdat)" 2>&1 | head -3)"
    fi
    # The next start: the menu, and a choice that replaces mouse.dat.
    session "$WORK/choose_ok" > "$WORK/out" 2>&1 || fail "$fault: the next start failed: $(cat "$WORK/out")"
    cmp -s "$(mdat)" "$WORK/new" || fail "$fault: the next choice did not replace mouse.dat"
    [ "$(mouse_files)" = "$(basename "$(mdat)") " ] || fail "$fault: left beside mouse.dat: $(mouse_files)"
done

# The work files at start: a full disk cuts name1.dat's lines.
cat > "$WORK/start" <<EOS
wait idle
expect 作業ファイルを書き込めません
key RETURN
wait idle
key ESC
wait idle
key Y
wait exit
expect-exit 0
EOS
for fault in write:NAME1.\$\$\$:ENOSPC create:NAME8.\$\$\$:ENOSPC write:NAME6.\$\$\$:EIO; do
    session "$WORK/start" "$fault" > "$WORK/out" 2>&1 || fail "$fault: $(cat "$WORK/out")"
    session "$WORK/choose_ok" > "$WORK/out" 2>&1 || fail "$fault: the next start failed: $(cat "$WORK/out")"
done
echo ok
