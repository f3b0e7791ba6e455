#!/bin/sh
# Installs what the project needs on a Debian machine (when missing), then
# configures and builds it. Usage: scripts/setup.sh [build-dir] [cmake args...]
set -e
cd "$(dirname "$0")/.."
PKGS="build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
libfreetype-dev libpng-dev libsdl2-dev xfonts-shinonome tmux xvfb x11-apps xdotool clang \
libclang-rt-14-dev libncurses-dev ncurses-term"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
BUILD=${1:-build}
[ $# -gt 0 ] && shift
cmake -S . -B "$BUILD" "$@" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
