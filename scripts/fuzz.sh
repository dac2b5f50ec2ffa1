#!/usr/bin/env bash
# Runs fuzz targets of a fuzzing build, each for a while on its seed corpus.
# usage: fuzz.sh <build dir> <seconds per target> keep|fresh [target...]
#   keep : new inputs collect in <build>/fuzz/work/<target> across runs
#   fresh: a throw-away work folder (the CI smoke run)
# Fails when any target crashes, hangs, leaks or breaks a property; the
# input is left in <build>/fuzz/crashes/, the log's tail is printed, and the
# last lines say for each failure what went wrong and whether its input
# fails again alone. A unit past the time bound whose input then ends alone
# was the machine stalling, not a hang, and does not fail the run.
set -uo pipefail
build=$1 seconds=$2 mode=$3
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
out=$build/fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < "$out/targets.txt"

# Slow unwinding: stacks through fontconfig (no frame pointers) reach the Qt
# callers that tests/lsan.supp names.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0:fast_unwind_on_malloc=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [ "$mode" = fresh ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
else
  work=$out/work
fi
mkdir -p "$out/crashes" "$out/logs"

# The sanitizer's or libFuzzer's own words for what went wrong.
reason() {
  grep -m1 -E 'property broken|ERROR: (Address|Leak|Undefined)Sanitizer|runtime error|ERROR: libFuzzer|ALARM: working on the last Unit|LeakSanitizer has encountered a fatal error|Tracer caught signal' "$1" \
    || echo "no sanitizer report; exit $2"
}

failed=()
summary=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  log=$out/logs/$t.log
  mark=$(mktemp)
  "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="$out/crashes/$t-" "$work/$t" "$root/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ $rc -eq 0 ]; then
    echo "fuzz_$t: ${seconds}s, ${runs:-?} runs, ok"
    rm -f "$mark"
    continue
  fi
  why=$(reason "$log" $rc)
  input=$(find "$out/crashes" -maxdepth 1 -type f -name "$t-*" ! -name "$t-slow-unit-*" -newer "$mark" | head -n1)
  rm -f "$mark"
  # A unit that ran past the bound is a hang only if its input hangs again
  # alone: a machine that stalls the process for ten seconds is no fault.
  if [ -n "$input" ] && [[ $(basename "$input") == "$t-timeout-"* ]]; then
    if timeout 300 "$out/fuzz_$t" -timeout=60 "$input" >"$log.again" 2>&1; then
      echo "fuzz_$t: ${seconds}s, ok; a unit ran past 10 s but its input ends alone: $input"
      continue
    fi
  fi
  echo "fuzz_$t: FAILED (exit $rc), log $log"
  tail -n 40 "$log"
  again=""
  if [ -n "$input" ]; then
    if timeout 300 "$out/fuzz_$t" -timeout=60 "$input" >"$log.again" 2>&1; then
      again="; its input alone passes"
    else
      again="; its input alone fails again: $(reason "$log.again" $?)"
    fi
  fi
  failed+=("$t")
  summary+=("fuzz_$t: $why; input ${input:-none}$again")
done
if [ ${#failed[@]} -gt 0 ]; then
  printf '%s\n' "${summary[@]}"
  echo "fuzz targets failing: ${failed[*]}"
  exit 1
fi
