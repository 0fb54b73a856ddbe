#!/usr/bin/env bash
# Runs every test stage: installs what is missing, then builds and tests.
# Usage: scripts/test.sh [stage...]   (default: all stages, in the order below)
#   ci      g++, warnings as errors (-Wall -Wextra -Werror and more)
#   clang   clang++, warnings as errors
#   asan    AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer included)
#   windows Corvantide.asi cross-built with MinGW-w64 (warnings as errors), its tests under Wine
#           (end to end in a Windows process) and the player zip
#   bench   the benchmark programs built (optimized, warnings as errors) and run once, briefly:
#           they must run and report; the figures themselves come from scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# Configures, builds and runs CTest for one preset.
preset_stage() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
}

stage_ci() { scripts/install-deps.sh core && preset_stage ci; }
stage_clang() { scripts/install-deps.sh core && preset_stage clang; }
stage_asan() { scripts/install-deps.sh core && preset_stage asan; }
stage_windows() { scripts/install-deps.sh windows && preset_stage mingw; }
stage_bench() { scripts/bench.sh --quick; }

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(ci clang asan windows bench)
for stage in "${stages[@]}"; do
  echo "=== $stage ==="
  "stage_$stage"
done
