#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, -fsanitize=fuzzer,address,undefined) and runs
# each one for a while on its seed corpus.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]
#   SECONDS_PER_TARGET  default 8: the CI smoke run, about a minute for all seven targets
#   TARGET              config frame_loop scenario signed_decimal unsigned_decimal hex_literal float
#                       hash_text (default: all)
# Environment: FUZZ_MAX_LEN (largest configuration input, default 16384), FUZZ_JOBS (parallel
# fuzzing processes per target, default 1).
# New inputs are kept in build/fuzz/corpus/<target> from run to run. An input that breaks an
# invariant or trips a sanitizer is saved as build/fuzz/artifacts/<target>-crash-... and the run
# fails; copy it into fuzz/regressions/<target>/ so the normal test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-8}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(config frame_loop scenario signed_decimal unsigned_decimal hex_literal float hash_text)
max_len=${FUZZ_MAX_LEN:-16384}
jobs=${FUZZ_JOBS:-1}

scripts/install-deps.sh core fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2

build=$root/build/fuzz
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/config" "$seeds/numbers" "$build/artifacts"

# Seeds from the default file: the whole file (cut to the length limit by the fuzzer), its first
# block with the catalogue entries its calls need, and that block with each small section.
cat config/default_sections.ini config/catalogue.txt >"$seeds/config/default-file.ini"
used=$(grep -v -e '^\[' -e '=' -e '^$' config/default_sections.ini | sed 's/(.*//' | sort -u |
  paste -sd '|')
{
  cat config/default_sections.ini
  echo "[NEEDED]"
  grep -E "^ ($used)\(" config/catalogue.txt
} >"$seeds/config/default-block1.ini"
for section in BUILTIN BRAIN CLOCK DECORATOR DLC EVENT ITEMSET LOBBY LOCALIZATION; do
  {
    cat "$seeds/config/default-block1.ini"
    awk -v header="[$section]" '$0 == header { on = 1 } on && $0 == "" { exit } on' \
      config/catalogue.txt
  } >"$seeds/config/default-with-$section.ini"
done
# Number texts from the default file: its call arguments and a sample of its hash texts.
n=0
for text in $(grep -o '([^)]*)' config/default_sections.ini | tr -d '() ' | tr ',' '\n' | sort -u) \
  $(sed -n 's/.*=//p' config/catalogue.txt | awk 'NR % 50 == 1'); do
  printf '%s' "$text" >"$seeds/numbers/default-$n"
  n=$((n + 1))
done

status=0
summary=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  options=(-max_total_time="$seconds" -print_final_stats=1
    -artifact_prefix="$build/artifacts/$target-")
  [ "$jobs" -gt 1 ] && options+=(-jobs="$jobs" -workers="$jobs")
  case $target in
    config)
      inputs=("$root/fuzz/corpus/config" "$seeds/config")
      options+=(-dict="$root/fuzz/dict/config.dict" -max_len="$max_len")
      ;;
    frame_loop)
      inputs=("$root/fuzz/corpus/frame_loop")
      options+=(-max_len=256)
      ;;
    scenario)
      inputs=("$root/fuzz/corpus/scenario")
      options+=(-max_len=4096)
      ;;
    *)
      inputs=("$root/fuzz/corpus/numbers" "$seeds/numbers")
      options+=(-dict="$root/fuzz/dict/numbers.dict" -max_len=256)
      ;;
  esac
  [ -d "$root/fuzz/regressions/$target" ] && inputs+=("$root/fuzz/regressions/$target")
  log=$build/fuzz-$target.log
  echo "=== fuzz $target: ${seconds}s"
  result=ok
  if [ "$jobs" -gt 1 ]; then
    # With -jobs, libFuzzer writes each job's output to fuzz-<n>.log in the working folder.
    (cd "$build" && "$build/fuzz/fuzz_$target" "${options[@]}" "$corpus" "${inputs[@]}") \
      >"$log" 2>&1 || result=FAILED
    cat "$build"/fuzz-[0-9]*.log >>"$log" 2>/dev/null || true
    rm -f "$build"/fuzz-[0-9]*.log
  else
    "$build/fuzz/fuzz_$target" "${options[@]}" "$corpus" "${inputs[@]}" \
      >"$log" 2>&1 || result=FAILED
  fi
  runs=$(awk '/stat::number_of_executed_units/ { sum += $2 } END { print sum + 0 }' "$log")
  if [ "$result" != ok ]; then
    status=1
    grep -E 'corvantide-fuzz:|ERROR:|SUMMARY:|Test unit written' "$log" | head -20 || true
    echo "full log: $log"
  fi
  summary+=("$(printf '%-17s %6ss %12s runs %7s corpus files  %s' "$target" "$seconds" "$runs" \
    "$(find "$corpus" -type f | wc -l)" "$result")")
done
echo "=== fuzz summary ($(nproc) cores, $(uname -m))"
printf '%s\n' "${summary[@]}"
exit $status
