#!/usr/bin/env bash
# Builds Vandro twice, as the program is shipped and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test in both builds; builds the libFuzzer targets
# with clang and runs each for VANDRO_FUZZ_SECONDS (default 30) seconds; builds the Debian
# packages, installs them and tries them (scripts/test-packages.sh), and installs the module
# with pip into a venv (scripts/test-pip.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=${VANDRO_JOBS:-$(nproc)}  # fewer when other builds share the machine
scripts/check-format.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANDRO_SANITIZE=ON
cmake --build build-asan -j "$jobs"

fuzz_seconds=${VANDRO_FUZZ_SECONDS:-30}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDRO_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DVANDRO_FUZZ_SECONDS="$fuzz_seconds"
cmake --build build-fuzz -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== tests with sanitizers =="
ctest --test-dir build-asan --output-on-failure -j "$jobs"
# All targets at once whatever the cores: each runs for a fixed time, so the wall time stays
# one target's time. Each adds its runs and runs per second to the summary.
echo "== fuzz targets, $fuzz_seconds s each =="
rm -f build-fuzz/tests/fuzz/summary.txt
fuzz_status=0
ctest --test-dir build-fuzz --output-on-failure -j 8 || fuzz_status=$?
cat build-fuzz/tests/fuzz/summary.txt
[[ $fuzz_status -eq 0 ]]
# The Debian packages of the plain build, installed with apt and tried outside the tree; then
# the module through pip install . into a venv.
scripts/test-packages.sh build
CMAKE_BUILD_PARALLEL_LEVEL=$jobs scripts/test-pip.sh
echo "== tests =="
ctest --test-dir build --output-on-failure -j "$jobs"
