#!/usr/bin/env bash
# Runs every test stage: installs what is missing, then builds and tests.
# Usage: scripts/test.sh [stage...]   (default: all stages, in the order below)
#   ci      g++, warnings as errors (-Wall -Wextra -Werror and more)
#   clang   clang++, warnings as errors
#   asan    AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer included)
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

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(ci clang asan)
for stage in "${stages[@]}"; do
  echo "=== $stage ==="
  "stage_$stage"
done
