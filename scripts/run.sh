#!/usr/bin/env bash
# Builds Vandro and starts it. Extra arguments go to the program (for example a .per file).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
exec build/bin/vandro "$@"
