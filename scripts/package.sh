#!/usr/bin/env bash
# Builds the Debian packages vandro and python3-vandro into build/packages/, from the plain build.
# Install them with: sudo apt install ./build/packages/vandro_*.deb ./build/packages/python3-vandro_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "${VANDRO_JOBS:-$(nproc)}"
rm -rf build/packages
(cd build && cpack -G DEB)
