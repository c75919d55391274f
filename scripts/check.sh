#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, then the fuzz
# targets. The last lines are the summaries of the main test run and of the
# fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

JOBS=${JOBS:-2}
export QT_QPA_PLATFORM=offscreen

# Configures and builds one variant quietly; shows the build's end if it fails.
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >"$dir.log" 2>&1 && ninja -C "$dir" -j "$JOBS" >>"$dir.log" 2>&1 || {
    tail -n 60 "$dir.log"
    echo "build of $dir failed" >&2
    exit 1
  }
}

# The tests get a temporary and a runtime directory of their own. Tests
# clean up after themselves: what they leave there is a fault, while what
# the rest of the machine writes to /tmp meanwhile is not theirs.
# The temporary one is open to all like /tmp, since some tests run a part as
# another user; the runtime one is ours alone, as a runtime directory must be.
private=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-check-XXXXXX")
trap 'rm -rf "$private"' EXIT
chmod 755 "$private"
export TMPDIR=$private/tmp XDG_RUNTIME_DIR=$private/runtime
mkdir -m 1777 "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The link worker and its peers under the thread sanitizer.
build build-tsan -DTW_SANITIZE=thread -DTW_LINK_ONLY=ON -DTW_BENCH=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$JOBS" --timeout 300

# Everything under the address and undefined-behaviour sanitizers.
build build-asan -DTW_SANITIZE=address -DTW_LINK_ONLY=OFF -DTW_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 300

# Everything, as it ships, with the benchmarks built too.
build build -DTW_SANITIZE= -DTW_LINK_ONLY=OFF -DTW_BENCH=ON
ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 300
# The real serial drivers under QEMU (tests/rig) were among them: a build
# that left them out has not run them.
ctest --test-dir build -N -L rig | grep -q 'Total Tests: [1-9]' || {
  echo "the rig's tests (tests/rig) were left out of the build" >&2
  exit 1
}

# The Debian package of that build, unpacked and validated as installed.
PACKAGE_BUILD=build bash scripts/package-check.sh

# Windows: the cross build with its installer, the unit suites under Wine,
# and the installed program end to end beside the native simulator.
BUILD_DIR=build-windows bash scripts/windows.sh
ctest --test-dir build-windows --output-on-failure -j "$JOBS" --timeout 300
bash tests/windows/e2e_wine.sh "$(ls build-windows/tarnwick-*-setup.exe)" build/sim/tarnwick-sim

# Each fuzz target for a minute; a crash fails the run with its reproducer.
bash scripts/fuzz.sh 60

left=$(ls -A "$TMPDIR")
if [ -n "$left" ]; then
  echo "the tests left this in their temporary directory:" >&2
  echo "$left" >&2
  exit 1
fi
