#!/bin/sh
# Regenerates the screenshots of the user guide from a headless demo session
# (simulated clock at a fixed moment, so the pictures do not change by themselves).
set -e
cd "$(dirname "$0")/.."
OUT=docs/images
mkdir -p "$OUT"
TMPD=$(mktemp -d)
trap 'rm -rf "$TMPD"' EXIT
cat > "$TMPD/script" <<SCRIPT
wait idle
snapshot $OUT/main.png
key RETURN
wait idle
snapshot $OUT/submenu.png
key ESC
wait idle
key L
wait idle
snapshot $OUT/memos.png
key ESC
wait idle
key HELP
wait idle
snapshot $OUT/help.png
key ESC
wait idle
key M
wait idle
snapshot $OUT/cursors.png
key ESC
wait idle
key ESC
wait idle
snapshot $OUT/quit.png
key Y
wait exit
SCRIPT
XDG_DATA_HOME="$TMPD/data" build/pc98 demo --display none --clock sim=2026-12-24T10:29:30 --script "$TMPD/script"
echo "screenshots written to $OUT"
