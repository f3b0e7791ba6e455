#!/bin/sh
# Installs what the project needs on a Debian machine (when missing), then
# configures and builds it.
# Usage: scripts/setup.sh [--target T] [--quiet] [build-dir] [cmake args...]
#   --target T  build only T (and what it needs), not everything
#   --quiet     one line for each step; the build's output goes to
#               BUILD/build.log and is shown only when the build fails
set -e
cd "$(dirname "$0")/.."
TARGET=""; QUIET=""
while :; do
  case ${1:-} in
    --target) TARGET=$2; shift 2 ;;
    --quiet) QUIET=1; shift ;;
    *) break ;;
  esac
done
say() { echo "$(basename "$0" .sh): $*"; }
PKGS="build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
libfreetype-dev libpng-dev libsdl2-dev xfonts-shinonome tmux xvfb x11-apps xdotool clang \
libclang-rt-14-dev libvterm-dev vim-tiny python3 dialog whiptail tty-clock libncurses-dev ncurses-term \
zlib1g-dev kitty locales"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  say "installing Debian packages:$missing"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing > /tmp/pc98-apt.log 2>&1 ||
    { cat /tmp/pc98-apt.log >&2; exit 1; }
fi
BUILD=${1:-build}
[ $# -gt 0 ] && shift
# A build tree that is configured already and gets no new cmake arguments
# needs no configure step: the build itself configures again when a
# CMakeLists.txt changed (this saves most of a second before the demo).
configure() { cmake -S . -B "$BUILD" "$@"; }
if [ $# -eq 0 ] && [ -f "$BUILD/CMakeCache.txt" ] && { [ -f "$BUILD/Makefile" ] || [ -f "$BUILD/build.ninja" ]; }; then
  configure() { :; }
fi
if [ -n "$QUIET" ]; then
  [ -f "$BUILD/CMakeCache.txt" ] && say "building${TARGET:+ $TARGET} in $BUILD/" ||
    say "configuring and building${TARGET:+ $TARGET} in $BUILD/ (the first build takes a minute or two)"
  mkdir -p "$BUILD"
  { configure "$@" && cmake --build "$BUILD" -j"$(nproc)" ${TARGET:+--target "$TARGET"}; } \
    > "$BUILD/build.log" 2>&1 || { tail -40 "$BUILD/build.log" >&2; say "the build failed (whole log: $BUILD/build.log)"; exit 1; }
else
  configure "$@" >/dev/null
  cmake --build "$BUILD" -j"$(nproc)" ${TARGET:+--target "$TARGET"}
fi
