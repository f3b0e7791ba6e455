#!/bin/sh
# Sets up (packages, build) and starts the demo menu.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh build
exec build/pc98 demo "$@"
