#!/usr/bin/env bash
# The speed-up of a sweep with its number of jobs: runs bench_sweep (64 runs of the queue
# example, 300 frames each, at 1, 2, 4, 8 and all jobs) with repetitions in random order and
# prints, for each job count, the median wall-clock time and its speed-up over one job, with
# the efficiency (speed-up / jobs). Needs the build in build/ (scripts/test.sh makes it).
#
#   bench/sweep_speedup.sh [REPETITIONS]      (default 15)
#
# The machine's load changes what is measured: the script prints the cores and the load
# average beside the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-15}
cmake --build build --target bench_sweep >/dev/null
echo "cores: nproc $(nproc), online $(getconf _NPROCESSORS_ONLN); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
build/bench/bench_sweep --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --benchmark_format=csv 2>/dev/null |
  awk -F, -v repetitions="$repetitions" '
    $1 ~ /_median"$/ {
      match($1, /jobs:[0-9]+/)
      jobs = substr($1, RSTART + 5, RLENGTH - 5)
      order[++count] = jobs
      median[jobs] = $3
    }
    END {
      for (a = 2; a <= count; ++a) {  # job counts in ascending order; random interleaving
        for (b = a; b > 1 && order[b - 1] + 0 > order[b] + 0; --b) {  # mixes the output
          t = order[b]; order[b] = order[b - 1]; order[b - 1] = t
        }
      }
      printf "median of %d repetitions, 64 runs of 300 frames\n", repetitions
      printf "%5s %12s %9s %11s\n", "jobs", "median ms", "speed-up", "efficiency"
      for (k = 1; k <= count; ++k) {
        j = order[k]
        s = median[1] / median[j]
        printf "%5d %12.1f %9.2f %11.2f\n", j, median[j], s, s / j
      }
    }'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
