#!/bin/sh
# Sets up (packages, build) and runs every test.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh build
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
