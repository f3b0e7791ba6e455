#!/bin/sh
# Sets up (packages, build of what the demo needs) and starts the demo menu.
# The tests are built by scripts/test.sh.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh --quiet --target demo_programs build
echo "demo: starting the demo menu"
exec build/pc98 demo "$@"
