#!/usr/bin/env bash
# Times corvantide-check on the default file and on two generated files of 100,000 lines:
#   calls.ini    the default file with 93,140 more call lines in [HASH_LOOP], one in ten with a
#                typical mistake (about 9,300 errors to report)
#   unknown.ini  the default file with 93,140 call lines of different unknown natives, each near
#                a catalogue name (the worst case for the name suggestions)
# Usage: scripts/time-check.sh [BUILD_DIR]   (default build/ci, which must be built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/tools/corvantide-sim" -C "$work" >/dev/null  # writes the default file there
default="$work/Corvantide.ini"
extra=$((100000 - $(wc -l <"$default")))

# Inserts the lines that `generate` prints before the [HASH_ONCE_B1] header.
insert_calls() {
  awk -v extra="$extra" -v kind="$1" '
    /=0x/ && /\(/ { name = $0; sub(/^ +/, "", name); sub(/\(.*/, "", name); names[n++] = name }
    { lines[count++] = $0 }
    END {
      split("CLEAR_PED_TASKS(ped)|INVALIDATE_IDLE_CAM()|ADVANCE_CLOCK_TIME_TO(12, 0, 0)|" \
            "TASK_VEHICLE_DRIVE_WANDER(ped, vehicle, 100, 524800)|SET_ENTITY_VISIBLE(ped, true, 0)",
            good, "|")
      split("clear_ped_tasks(ped)|ADVANCE_CLOCK_TIME_TO(noon, 0, 0)|CLEAR_PED_TASK(ped)|" \
            "SET_ENTITY_HEALTH(ped, 200|INVALIDATE_IDLE_CAM( )", bad, "|")
      for (i = 0; i < count; i++) {
        if (lines[i] == "[HASH_ONCE_B1]")
          for (k = 0; k < extra; k++) {
            if (kind == "calls") print (k % 10 == 0 ? bad[k % 50 / 10 + 1] : good[k % 5 + 1])
            else { name = names[(k * 7919) % n]; print substr(name, 1, length(name) - 1) "Q" k "(1)" }
          }
        print lines[i]
      }
    }' "$default"
}
insert_calls calls >"$work/calls.ini"
insert_calls unknown >"$work/unknown.ini"

TIMEFORMAT='%R s (user %U s)'
for file in Corvantide.ini calls.ini unknown.ini; do
  echo "$file: $(wc -l <"$work/$file") lines; $("$build/tools/corvantide-check" "$work/$file" | tail -1 | sed 's/.*: \([0-9]* error[s]*\).*/\1/')"
  for run in 1 2 3 4 5; do
    { time "$build/tools/corvantide-check" "$work/$file" >/dev/null || true; } 2>&1
  done | sed "s/^/  /"
done
