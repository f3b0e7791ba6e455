# A real full disk: drive C: is a small tmpfs (the work files are on D:, as
# on a machine whose TMP is a RAM disk), a menu entry fills C:, the
# menu comes back; the entry chosen again cannot be handed off (the menu
# says so and stays up); and ESC answered with yes still ends the session (the
# batch file is cut back to its two-line form in place) instead of running
# the entry again. Needs root to mount; skipped (77) otherwise.
. "$(dirname "$0")/lib.sh"
DOS=$(dirname "$PC98")/dos
mkdir -p "$WORK/mnt"
if ! mount -t tmpfs -o size=256k tmpfs "$WORK/mnt" 2>/dev/null; then
    echo "skipped: cannot mount a tmpfs here"; exit 77
fi
trap 'umount "$WORK/mnt" 2>/dev/null; rm -rf "$WORK"' EXIT
C=$WORK/mnt
mkdir -p "$C/MENU" "$WORK/d"
menu_drive "$C" 2
dosfile "$C/MENU/MENU.DAT" \
  "TITLE CN one" \
  "SUBMENU WT fill the disk" \
  "ECHO FILLING" \
  "dd if=/dev/zero of=FILL.DAT bs=4096" \
  "TITLE CN end" \
  "SUBMENU WT end"
dosfile "$C/MENU/FKEY.DAT" "FUNC01 ONE" "ECHO F1" "FUNC"
cat > "$WORK/script" <<'EOF'
wait idle
expect page 1/1
key RETURN
wait idle
key RETURN
wait idle
expect page 1/1
# the entry again, now on the full disk: the menu says so and stays up
key RETURN
wait idle
key RETURN
wait idle
expect Hit any key.
key SPACE
wait idle
expect page 1/1
key ESC
wait idle
key Y
wait exit
expect-exit 0
EOF
"$PC98" --display none --drive C="$C" --drive D="$WORK/d" --env 'TMP=D:\' --env 'PATH=C:\MENU' \
  --script "$WORK/script" --timeout 15 -- 'C:\MENU.BAT' > "$WORK/out" 2>&1 || { cat "$WORK/out"; fail "the session did not end after the quit ($?)"; }
[ "$(unix "$C/MENU.BAT")" = "$(printf '@echo off\nPELMO.EXE')" ] || fail "MENU.BAT: $(unix "$C/MENU.BAT")"
[ "$(grep -c FILLING "$WORK/out" || true)" -le 1 ] || fail "the entry ran again"
df -k "$C" | tail -1 | awk '{ if ($4 > 8) exit 1 }' || fail "the disk was not full: $(df -k "$C" | tail -1)"
# pc98 check says why a menu on a full drive comes up empty.
mkdir -p "$C/TMP" 2>/dev/null || true
out=$("$PC98" check "$C" 2>&1) && fail "check found nothing on a full drive"
printf '%s\n' "$out" | grep -q '^C:.TMP:1: the drive has only [0-9]* bytes free' || fail "check said: $out"
echo ok
