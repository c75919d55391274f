#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) into build-fuzz
# and runs each for SECONDS (default 60), one after another, one process each.
# Every target gets its full run; if any crashed, the script then fails, with
# each reproducer kept in build-fuzz/artifacts/<target>/ and shown in the log
# in hex, beside the sanitizer's report.
#
# Replay a reproducer: build-fuzz/fuzz/fuzz_<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
JOBS=${JOBS:-2}
dir=build-fuzz
targets=(framing parse_reply hex_text settings sim_command)

# Quiet unless it fails, as the other builds.
mkdir -p "$dir"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DTW_FUZZ=ON -DTW_TESTS=OFF >"$dir.log" 2>&1 &&
  ninja -C "$dir" -j "$JOBS" fuzz_targets >>"$dir.log" 2>&1 || {
  tail -n 60 "$dir.log"
  echo "build of $dir failed" >&2
  exit 1
}

# Undefined behaviour is a crash like any other; reports name source lines.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
if [ -x /usr/bin/llvm-symbolizer-14 ]; then export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14; fi
# Whatever a target or the sanitizers might put in a temporary file stays here.
export TMPDIR=$PWD/$dir/tmp
mkdir -p "$TMPDIR"

# The framing target's inputs may hold more than one poll's 5000 bytes.
max_len() { [ "$1" = framing ] && echo 12000 || echo 4096; }

# One value from libFuzzer's final statistics.
final_stat() { sed -n "s/^stat::$2: *//p" "$1" | tail -n 1; }

failed=()
for t in "${targets[@]}"; do
  corpus=$dir/corpus/$t
  artifacts=$dir/artifacts/$t
  log=$dir/fuzz-$t.log
  # Reproducers are this run's: one left from an earlier run would fail it.
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  start=$(date +%s)
  rc=0
  # New inputs go to the working corpus (the first folder); the checked-in
  # seeds are only read.
  "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -max_len="$(max_len "$t")" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
  took=$(($(date +%s) - start))
  execs=$(final_stat "$log" number_of_executed_units)
  rate=$(final_stat "$log" average_exec_per_sec)
  found=$(find "$artifacts" -type f | sort)
  if [ "$rc" -eq 0 ] && [ -z "$found" ]; then
    result=ok
  else
    result="CRASH (exit $rc)"
    failed+=("$t")
  fi
  printf 'fuzz %-12s %10s execs in %3s s (%s/s), corpus %s: %s\n' "$t" "${execs:-?}" "$took" "${rate:-?}" \
    "$(find "$corpus" -type f | wc -l)" "$result"
  if [ "$result" != ok ]; then
    # The report without libFuzzer's progress lines.
    echo "---- $t: $log"
    grep -v -E '^#[0-9]+[[:space:]]' "$log" | tail -n 200
    for f in $found; do
      size=$(wc -c <"$f")
      echo "---- $t: reproducer $f ($size bytes$([ "$size" -gt 4096 ] && echo ', the first 4096 shown'))"
      head -c 4096 "$f" | od -A x -t x1z -v
    done
    echo "----"
  fi
done
rm -rf "$TMPDIR"

echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found crashes in: ${failed[*]}" >&2
  exit 1
fi
