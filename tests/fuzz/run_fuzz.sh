#!/usr/bin/env bash
# Runs one fuzz target for a fixed time on its seeds and its regression cases:
#   run_fuzz.sh FUZZER NAME SECONDS WORK_FOLDER
# New inputs that reach new code go to WORK_FOLDER/corpus/NAME (never into the repository's
# seeds). A crash, a leak, a timeout or an out-of-memory fails the run, and its input is copied
# into tests/fuzz/regressions/NAME, to be committed with the fix so that every later run
# tries it first. The closing line gives the runs, the time and the runs per second; it is
# added to WORK_FOLDER/summary.txt too.
set -uo pipefail
fuzzer=$1 name=$2 seconds=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

seeds=("$here/corpus/$name")
case "$name" in
  scene_step) seeds+=("$here/corpus/parameter_file") ;;  # any table is a scene
  scene_json) seeds+=("$root/examples") ;;
esac
regressions="$here/regressions/$name"
[[ -d "$regressions" ]] && seeds+=("$regressions")
options=()
[[ -f "$here/$name.dict" ]] && options+=("-dict=$here/$name.dict")

corpus="$work/corpus/$name"
artifacts="$work/artifacts/$name"
log="$work/logs/$name.log"
mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"

"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1
status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
if [[ $status -ne 0 ]]; then
  tail -n 60 "$log"
  mkdir -p "$regressions"
  for input in "$artifacts"/*; do
    [[ -f "$input" ]] || continue
    cp "$input" "$regressions/"
    echo "fuzz $name: kept $(basename "$input") as tests/fuzz/regressions/$name/$(basename "$input")"
  done
  echo "fuzz $name: FAILED (status $status) after ${runs:-?} runs; log: $log" | tee -a "$work/summary.txt"
  exit 1
fi
echo "fuzz $name: ${runs:-?} runs in $seconds s, ${speed:-?} runs per second, corpus $(ls "$corpus" | wc -l) inputs" |
  tee -a "$work/summary.txt"
