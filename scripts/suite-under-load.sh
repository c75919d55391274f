#!/usr/bin/env bash
# Runs the whole test suite of a build again and again beside busy loops that
# keep cores from it, as a shared CI machine does: a test that waits for a
# race to go its way fails here within a few runs. Not run by CI.
#   suite-under-load.sh BUILD_DIR [RUNS [JOBS [BUSY_LOOPS]]]   (30, 6, 2)
# Prints one line per run and the tally; a failed run's ctest output is kept
# in BUILD_DIR/under-load/run-N.log. Exits 1 if any run failed.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-30} jobs=${3:-6} loops=${4:-2}

out=$build/under-load
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen

busy=()
private=""
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$private" ]; then rm -rf "$private"; fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
for _ in $(seq "$loops"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done

passed=0 failed=0 streak=0 best=0
declare -A failures=()
for run in $(seq "$runs"); do
  # Each run its own temporary and runtime directories, as scripts/check.sh
  # gives them: what a run leaves there is its own fault.
  private=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-load-XXXXXX")
  chmod 755 "$private"
  mkdir -m 1777 "$private/tmp"
  mkdir -m 700 "$private/runtime"
  log=$out/run-$run.log
  start=$SECONDS
  rc=0
  TMPDIR=$private/tmp XDG_RUNTIME_DIR=$private/runtime \
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 >"$log" 2>&1 || rc=$?
  left=$(ls -A "$private/tmp")
  rm -rf "$private"
  private=""
  if [ $rc -eq 0 ] && [ -z "$left" ]; then
    passed=$((passed + 1)) streak=$((streak + 1))
    [ $streak -gt $best ] && best=$streak
    echo "run $run: passed ($((SECONDS - start)) s)"
    rm -f "$log"
    continue
  fi
  failed=$((failed + 1)) streak=0
  names=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$log" | tr '\n' ' ')
  [ -n "$left" ] && names="$names[left in tmp: $(echo $left)]"
  echo "run $run: FAILED ($((SECONDS - start)) s): $names (log: $log)"
  for name in $names; do failures[$name]=$((${failures[$name]:-0} + 1)); done
done

echo "$passed of $runs runs passed at -j$jobs beside $loops busy loops; longest streak $best"
for name in "${!failures[@]}"; do echo "  failed ${failures[$name]}x: $name"; done
[ $failed -eq 0 ]
