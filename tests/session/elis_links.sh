# ELIS and the drive's bounds: a file that a DOS write may not reach (through
# a host link out of the drive, or on the read-only drive Z:) is refused with
# a message before any editor starts, in the file's own encoding and in a
# copy's; a link that stays inside the drive is edited as its target.
. "$(dirname "$0")/lib.sh"
C=$WORK/c
OUT=$WORK/outside
mkdir -p "$OUT" "$WORK/bin" "$C/DATA"
printf 'outside\r\n' > "$OUT/FILE.TXT"
printf 'inside\r\n' > "$C/DATA/REAL.TXT"
ln -s "$OUT/FILE.TXT" "$C/OUT.TXT"     # a file outside the drive
ln -s "$OUT" "$C/OUTDIR"               # a directory outside the drive
ln -s ../OUT.TXT "$C/DATA/UP.TXT"      # a link to the link out
ln -s DATA/REAL.TXT "$C/IN.TXT"        # a link that stays inside
Z=$(cd "$(dirname "$PC98")/dos" && pwd -P)  # the programs' drive, shared: never written, even by a failing run
# The editor notes that it ran and what it got, then writes into the file.
cat > "$WORK/bin/ed" <<EOS
#!/bin/sh
printf '%s\n' "\$2" >> "$WORK/started"
case \$(readlink -f "\$2") in "$Z"/*) exit 0 ;; esac
printf 'edited\n' >> "\$2"
EOS
chmod +x "$WORK/bin/ed"
snap() { (cd "$OUT" && find . -exec ls -ld --time-style=+%s {} + | sort) > "$WORK/$1"; cat "$OUT/FILE.TXT" >> "$WORK/$1"; }
snap before
printf 'wait idle\nexpect %s\nkey SPACE\nwait exit\nexpect-exit 1\n' 'is not edited' > "$WORK/refused"
printf 'wait exit\nexpect-exit 0\n' > "$WORK/edited"
elis() {  # elis LOCALE SCRIPT DOS-PATH
    VISUAL="$WORK/bin/ed" LC_ALL=$1 run --script "$WORK/$2" -- "ELIS $3+1" 2> "$WORK/err"
}

for loc in C C.UTF-8; do
    for f in 'C:\OUT.TXT' 'C:\OUTDIR\FILE.TXT' 'C:\OUTDIR\NEW.TXT' 'C:\DATA\UP.TXT' 'Z:\PELMO.EXE' 'Z:\NEW.TXT'; do
        rm -f "$WORK/started"
        elis "$loc" refused "$f" || fail "$f ($loc): session ended with $? ($(cat "$WORK/err"))"
        [ ! -f "$WORK/started" ] || fail "$f ($loc): the editor started on $(cat "$WORK/started")"
        grep -q 'is not edited' "$WORK/err" || fail "$f ($loc): no message on standard error: $(cat "$WORK/err")"
    done
    snap after
    cmp -s "$WORK/before" "$WORK/after" || fail "the outside directory changed ($loc)"
done
[ ! -e "$Z/NEW.TXT" ] || fail "a file was made on Z:"

# A link inside the drive: the editor gets the file itself and may change it.
for loc in C C.UTF-8; do
    rm -f "$WORK/started"
    elis "$loc" edited 'C:\IN.TXT' || fail "C:\\IN.TXT ($loc): session ended with $? ($(cat "$WORK/err"))"
    [ "$(cat "$WORK/started" 2>/dev/null)" != "" ] || fail "C:\\IN.TXT ($loc): the editor did not start"
done
[ "$(unix "$C/DATA/REAL.TXT")" = "$(printf 'inside\nedited\nedited')" ] || fail "the inside link's target: $(unix "$C/DATA/REAL.TXT")"
[ -L "$C/IN.TXT" ] || fail "the inside link was replaced by a file"

# A directory on the way swapped for a link out of the drive while the editor
# runs (on the editor's copy): the edit is not written through it, and is
# kept where the message says.
mkdir -p "$C/SWAP"
printf 'swap\r\n' > "$C/SWAP/FILE.TXT"
cat > "$WORK/bin/swap" <<EOS
#!/bin/sh
mv "$C/SWAP" "$C/SWAPPED" && ln -s "$OUT" "$C/SWAP"
printf 'edited\n' >> "\$2"
EOS
chmod +x "$WORK/bin/swap"
snap before
printf 'wait idle\nexpect %s\nkey SPACE\nwait exit\nexpect-exit 1\n' 'not written' > "$WORK/swapped"
VISUAL="$WORK/bin/swap" LC_ALL=C.UTF-8 run --script "$WORK/swapped" -- 'ELIS C:\SWAP\FILE.TXT+1' 2> "$WORK/err" ||
    fail "the swapped directory: session ended with $? ($(cat "$WORK/err"))"
snap after
cmp -s "$WORK/before" "$WORK/after" || fail "the edit was written out of the drive: $(cat "$OUT/FILE.TXT")"
kept=$(grep -A1 'kept in' "$WORK/err" | tail -1)
[ -f "$kept" ] && grep -q edited "$kept" || fail "the edit is not where the message says: $(cat "$WORK/err")"
echo ok
