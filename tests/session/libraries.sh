# The window's libraries are loaded only for the window: the launcher links
# none of them (its window front end is a module of its own), and a headless
# session's launcher maps none of them while it runs.
. "$(dirname "$0")/lib.sh"
ldd "$PC98" > "$WORK/ldd" || fail "ldd failed on the launcher"
grep -qi 'sdl\|pulse\|libX11\|wayland' "$WORK/ldd" && fail "the launcher links window libraries: $(cat "$WORK/ldd")"
MODULE=$(dirname "$PC98")/pc98-window.so
if [ -f "$MODULE" ]; then
    ldd "$MODULE" | grep -q libSDL2 || fail "the window module does not link SDL2"
fi
# (its prompt waits for keys on a pipe that stays open and empty: at the end
# of its input it would end at once)
mkfifo "$WORK/keys"
exec 3<> "$WORK/keys"
"$PC98" --display none --clock real --drive C="$WORK/c" <&3 > /dev/null 2>&1 &
exec 3>&-
pid=$!
i=0
while ! grep -Eq '(/memfd:pc98-machine|/machine)( \(deleted\))?$' "/proc/$pid/maps" 2>/dev/null; do
    i=$((i + 1))
    [ $i -lt 200 ] || { kill "$pid"; fail "the session never mapped its machine"; }
    sleep 0.05
done
# The machine lives in anonymous memory, not in a file on a disk whose pages
# would be written back while the session runs.
grep -q '/memfd:pc98-machine' "/proc/$pid/maps" || { kill "$pid"; fail "the machine is not in memory: $(grep machine "/proc/$pid/maps")"; }
# (the mapped files' own names: the session's private directory has a random
# name that may hold such letters)
if grep -Eq '/(libSDL2|libpulse|libX11|libwayland|pc98-window)[^/]*$' "/proc/$pid/maps"; then
    kill "$pid"
    fail "a headless session loaded window libraries"
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
