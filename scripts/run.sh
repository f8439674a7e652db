#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Kadrix and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKADRIX_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/app/kadrix ]; then
  exec build/app/kadrix "$@"
fi
echo "Built the core and kadrix-pak (build/tools/kadrix-pak); the window is not there yet."
