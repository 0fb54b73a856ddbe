#!/usr/bin/env bash
# Runs every test stage: installs what is missing, then builds and tests.
# Usage: scripts/test.sh [stage...]   (default: all stages, in the order below)
#   ci      g++, warnings as errors (-Wall -Wextra -Werror and more); then the same without the
#           tools (-DCORVANTIDE_BUILD_TOOLS=OFF, preset no-tools): the plugin and its tests must
#           build, link and pass alone
#   clang   clang++, warnings as errors
#   asan    AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer included)
#   windows Corvantide.asi cross-built with MinGW-w64 (warnings as errors), its tests under Wine
#           (end to end in a Windows process) and the player zip (with the page, which it builds
#           with the wasm preset first)
#   wasm    the portable plugin built for WebAssembly (clang 14, wasm32-wasi, no exceptions,
#           warnings as errors): it must keep building where the C++ library is smaller; and the
#           page, Corvantide.html, the check in WebAssembly in one self-contained file
#   browser Corvantide.html driven in headless Chromium from file:// (tests/browser): the page
#           the wasm preset builds, and the ci build's checker for the files the page saves
#   valgrind  corvantide-sim's default scenario and the frame-loop tests under valgrind memcheck
#   fuzz    a smoke run of every libFuzzer target (scripts/fuzz.sh, about a minute of fuzzing)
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

stage_ci() { scripts/install-deps.sh core && preset_stage ci && preset_stage no-tools; }
stage_clang() { scripts/install-deps.sh core && preset_stage clang; }
stage_asan() { scripts/install-deps.sh core && preset_stage asan; }
# The zip holds the page, which the wasm preset makes: built first (a no-op when the wasm stage
# has just built it), at the path the mingw preset names.
stage_windows() {
  scripts/install-deps.sh core windows wasm
  build_page
  preset_stage mingw
}
stage_bench() { scripts/bench.sh --quick; }
build_page() {
  cmake --preset wasm >/dev/null
  cmake --build --preset wasm
  cmake -DPAGE=build/wasm/page/Corvantide.html -P cmake/CheckPage.cmake
}
stage_wasm() {
  scripts/install-deps.sh core wasm
  build_page
}

# Debian's python3 on purpose: Selenium comes from the python3-selenium package, which another
# python3 first on PATH would not see.
stage_browser() {
  scripts/install-deps.sh core wasm browser
  build_page
  cmake --preset ci >/dev/null
  cmake --build --preset ci --target corvantide-check
  /usr/bin/python3 -m unittest discover -s tests/browser -v
}

# Valgrind must see no error: the simulator's default scenario in a fresh scratch folder (where
# it writes and loads the default file), and the tests that run the script on its fiber. The
# build has a tree of its own, made after valgrind's header is installed.
stage_valgrind() {
  scripts/install-deps.sh core valgrind
  cmake --preset valgrind >/dev/null
  cmake --build --preset valgrind -j2
  local build=$PWD/build/valgrind scratch
  local memcheck=(valgrind --error-exitcode=1 --leak-check=full --track-origins=yes -q)
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvantide-valgrind.XXXXXX")
  (cd "$scratch" && "${memcheck[@]}" "$build/tools/corvantide-sim" >/dev/null)
  (cd "$scratch" && "${memcheck[@]}" "$build/tests/corvantide_tests" --gtest_brief=1 \
    --gtest_filter='Runtime.*:FuzzReplay.FrameLoop*')
  rm -rf "$scratch"
  echo "valgrind: no errors"
}

stage_fuzz() { scripts/fuzz.sh 8; }

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(ci clang asan windows wasm browser valgrind fuzz bench)
for stage in "${stages[@]}"; do
  echo "=== $stage ==="
  "stage_$stage"
done
