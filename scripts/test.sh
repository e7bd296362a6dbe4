#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what building and testing need, builds everything and runs every test.
# The window tests start their own X server (Xvfb); no display is needed.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j2 "$@")

# The tests that run a worker thread, once more under ThreadSanitizer.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLION_TSAN=ON
cmake --build build-tsan -j"$(nproc)" --target thread_tests
(cd build-tsan && ctest --output-on-failure -L threads)
