#!/usr/bin/env bash
# Runs the fuzz targets longer than the test command does, all at once:
#   scripts/fuzz.sh [SECONDS] [NAME...]     (default 600 s each, every target)
# Names: file_name integer_text parameter_file scene_json scene_step. New inputs are kept in
# build-fuzz/tests/fuzz/corpus between runs; a crash's input is copied into
# tests/fuzz/regressions/NAME (see tests/fuzz/run_fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
names=("$@")
[[ ${#names[@]} -eq 0 ]] && names=(file_name integer_text parameter_file scene_json scene_step)

scripts/install-deps.sh --test
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDRO_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$(nproc)"

work=$PWD/build-fuzz/tests/fuzz
status=0
pids=()
for name in "${names[@]}"; do
  tests/fuzz/run_fuzz.sh "$work/${name}_fuzz" "$name" "$seconds" "$work" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
