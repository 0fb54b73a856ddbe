#!/usr/bin/env bash
# Runs every test: installs what is missing, then builds and tests with g++ (warnings as errors),
# with clang, and under AddressSanitizer + UndefinedBehaviorSanitizer.
# Usage: scripts/test.sh [preset...]   (default: ci clang asan)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh core

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(ci clang asan)
for preset in "${presets[@]}"; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
