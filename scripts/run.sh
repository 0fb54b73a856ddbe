#!/usr/bin/env bash
# The main job: builds the project and runs the simulator in a fresh scratch folder, where the
# plugin writes its default configuration and loads it.
# Usage: scripts/run.sh [simulator arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh core
cmake --preset ci >/dev/null
cmake --build --preset ci --target corvantide-sim >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvantide-run.XXXXXX")
echo "scratch folder: $scratch"
cd "$scratch"
exec "$OLDPWD/build/ci/tools/corvantide-sim" "$@"
