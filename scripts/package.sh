#!/usr/bin/env bash
# Builds Corvantide.asi for 64-bit Windows (MinGW-w64, C++ runtime linked in) and the player
# package, a zip with the plugin, the player's tools (corvantide-check.exe, corvantide-sim.exe),
# the page Corvantide.html (the check in WebAssembly, built first by the wasm preset) and the
# readme; beside it, an archive of the three binaries' debug files.
# Installs the cross compilers when they are missing.
# Usage: scripts/package.sh
# Output: build/mingw/Corvantide.asi, build/mingw/package/Corvantide-<version>-win64.zip and
#         build/mingw/package/Corvantide-<version>-win64-debug.zip
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh mingw wasm
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j2 --target corvantide_page
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j2 --target Corvantide corvantide-check corvantide-sim debug_archive \
  corvantide_page_present
cpack --preset mingw >/dev/null
ls -l build/mingw/Corvantide.asi build/mingw/package/Corvantide-*-win64*.zip
