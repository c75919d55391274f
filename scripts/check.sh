#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The last lines are
# the summary of the main test run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

JOBS=${JOBS:-2}
export QT_QPA_PLATFORM=offscreen

# The link worker and its peers under the thread sanitizer.
cmake -S . -B build-tsan -G Ninja -DTW_SANITIZE=thread -DTW_LINK_ONLY=ON -DTW_BENCH=OFF >/dev/null
ninja -C build-tsan -j "$JOBS" >/dev/null
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$JOBS" --timeout 300

# Everything, with every check on.
cmake -S . -B build -G Ninja -DTW_BENCH=ON >/dev/null
ninja -C build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 300
