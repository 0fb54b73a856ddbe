#!/usr/bin/env bash
# Builds and runs the benchmarks (Google Benchmark, against a host whose operations do nothing)
# and prints, per program, each comparison as a ratio of two figures measured in the same run.
# Usage: scripts/bench.sh [--quick] [program...]   (programs: load frame runframe default-file scaling tricks)
#   --quick   one short repetition each: checks that the programs run, measures nothing
#   BENCH_LEVELS (default "O3 O2") the optimisation levels, each its own build (presets bench and
#   bench-o2)
#   BENCH_REPETITIONS (default 10) repetitions, interleaved at random across each program's
#   benchmarks; the tables give the median of the repetitions (and the ratio of the minimums).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
levels=(${BENCH_LEVELS:-O3 O2})
preset_of() { [ "$1" = O3 ] && echo bench || echo "bench-$(echo "$1" | tr 'A-Z' 'a-z')"; }
for level in "${levels[@]}"; do
  cmake --preset "$(preset_of "$level")" >/dev/null
  cmake --build --preset "$(preset_of "$level")" -j2 >/dev/null
done

quick=false
if [ "${1:-}" = "--quick" ]; then quick=true; shift; fi
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(load frame runframe default-file scaling tricks)

if $quick; then
  flags=(--benchmark_repetitions=1 --benchmark_min_time=0.01)
else
  flags=(--benchmark_repetitions="${BENCH_REPETITIONS:-10}" --benchmark_enable_random_interleaving=true
         --benchmark_min_time=0.2)
fi

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"\
     "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
for level in "${levels[@]}"; do
for program in "${programs[@]}"; do
  echo "=== $program at -$level ==="
  build=build/$(preset_of "$level")
  log=$build/$program.log
  # Scaling sizes are interleaved like everything else: each repetition first loads its size once
  # untimed, so the growing and shrinking of the tables between sizes is not what is timed.
  "$build"/bench/corvantide-bench-"$program" "${flags[@]}" >"$log"
  # The ratio tables follow the per-run lines; the full output stays in the log.
  sed -n '/^| /,$p' "$log"
done
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
