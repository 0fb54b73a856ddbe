#!/usr/bin/env bash
# Runs one Windows test program under Wine, in a Wine prefix of its own (a scratch folder, never
# the user's ~/.wine), making that prefix on first use.
# Usage: WINEPREFIX=/scratch/prefix wine-run.sh PROGRAM.exe [ARGS...]
# Environment: CORVANTIDE_WINE_TIMEOUT (seconds for the program, default 120).
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to a scratch folder}"
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their install prompts would hang a headless run.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="${HOME:-$WINEPREFIX}"
unset DISPLAY WAYLAND_DISPLAY

wine=""
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then wine=$candidate; break; fi
done
[ -n "$wine" ] || { echo "wine-run: no wine64 found (scripts/install-deps.sh windows)" >&2; exit 2; }
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo wineserver)

# The first start makes the prefix, which takes a while; tests started together wait for it.
# A start that hangs or fails is retried once on a fresh prefix, and never waits longer than
# two minutes.
make_prefix() {
  local attempt
  for attempt in 1 2; do
    [ -f "$WINEPREFIX/.corvantide-ready" ] && return 0
    rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
    if timeout 120 "$wine" wineboot --init >/dev/null 2>&1 && timeout 60 "$wineserver" -w; then
      touch "$WINEPREFIX/.corvantide-ready"
      return 0
    fi
    "$wineserver" -k >/dev/null 2>&1 || true
    echo "wine-run: making the Wine prefix failed (attempt $attempt)" >&2
  done
  return 1
}
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock -w 300 9 || { echo "wine-run: timed out waiting for the prefix lock" >&2; exit 1; }
  make_prefix
) 9>"$WINEPREFIX.lock"

status=0
timeout "${CORVANTIDE_WINE_TIMEOUT:-120}" "$wine" "$@" || status=$?
if [ "$status" -eq 124 ]; then
  echo "wine-run: $1 did not finish within ${CORVANTIDE_WINE_TIMEOUT:-120} s" >&2
  "$wineserver" -k >/dev/null 2>&1 || true
fi
exit "$status"
