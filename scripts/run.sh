#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what Pellion needs, builds it and starts it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target Pellion
exec build/Pellion "$@"
