#!/bin/sh
# Installs what building and testing need, builds everything and runs every test.
# The window tests start their own X server (Xvfb); no display is needed.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j2 "$@"
