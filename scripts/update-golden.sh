#!/usr/bin/env bash
# Rewrites the stored hashes of the golden run (tests/model/golden_run.txt) from the current
# model. Only for a change of results that is meant: commit the new values together with the
# change, and say in the commit message which results change and why.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target model_tests
VANDRO_UPDATE_GOLDEN=1 build/tests/model/model_tests --gtest_filter='GoldenRun.*'
git --no-pager diff --stat -- tests/model/golden_run.txt
