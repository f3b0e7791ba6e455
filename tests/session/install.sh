# The installed pc98: `cmake --install` into a prefix and the Debian package
# (cpack -G DEB, unpacked into a scratch root) each run the demo menu from
# another directory, finding their programs, font and demo relative to
# themselves; --version and -h answer.
. "$(dirname "$0")/lib.sh"
: "${BUILD_DIR:?}"
printf 'wait idle\nexpect page 1/2\nkey ESC\nwait idle\nkey Y\nwait exit\nexpect-exit 0\n' > "$WORK/script"

# demo_from BIN: a scripted demo session of the launcher BIN, run elsewhere.
demo_from() {
    mkdir -p "$WORK/elsewhere"
    (cd "$WORK/elsewhere" && XDG_DATA_HOME="$WORK/data-$2" "$1" demo --display none --script "$WORK/script") ||
        fail "$2: the demo session ended with $?"
    [ -f "$WORK/data-$2/pc98menu/C/MENU.BAT" ] || fail "$2: no demo drive laid out"
    link=$(readlink "$WORK/data-$2/pc98menu/C/MENU/PELMO.EXE")
    case $link in "$3"/*) ;; *) fail "$2: PELMO.EXE links to $link, not into $3" ;; esac
}

want_version=$(sed -n 's/^project(pc98menu VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
[ "$("$PC98" --version)" = "pc98 $want_version" ] || fail "--version says '$("$PC98" --version)'"
"$PC98" -h | grep -q '^usage: pc98' || fail "-h is not the help"
[ "$("$PC98" -h)" = "$("$PC98" --help)" ] || fail "-h and --help differ"

# A prefix install.
cmake --install "$BUILD_DIR" --prefix "$WORK/prefix" > "$WORK/install.log" || fail "cmake --install failed"
P="$WORK/prefix"
for f in bin/pc98 lib/pc98menu/dos/COMMAND.COM lib/pc98menu/dos/PELMO.EXE lib/pc98menu/pc98font.rom \
         share/pc98menu/demo/MENU.BAT share/man/man1/pc98.1 share/bash-completion/completions/pc98 \
         share/doc/pc98menu/user-guide.md; do
    [ -e "$P/$f" ] || fail "install: $f is missing"
done
grep -q '^\.TH PC98 1' "$P/share/man/man1/pc98.1" || fail "the man page is no roff"
bash -n "$P/share/bash-completion/completions/pc98" || fail "the completion is no bash"
[ "$("$P/bin/pc98" --version)" = "pc98 $want_version" ] || fail "the installed pc98 says another version"
demo_from "$P/bin/pc98" prefix "$P/lib/pc98menu/dos"

# The Debian package, unpacked into a scratch root.
command -v dpkg-deb > /dev/null || { echo "ok (no dpkg-deb: package not tried)"; exit 0; }
(cd "$WORK" && cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/pkg" > "$WORK/cpack.log" 2>&1) ||
    { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$WORK"/pkg/*.deb)
dpkg-deb -f "$deb" Version | grep -qx "$want_version" || fail "the package's version is $(dpkg-deb -f "$deb" Version)"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package's dependencies were not found: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -x "$deb" "$WORK/root"
R="$WORK/root/usr"
[ -x "$R/bin/pc98" ] || fail "the package has no usr/bin/pc98"
demo_from "$R/bin/pc98" package "$R/lib/pc98menu/dos"
echo ok
