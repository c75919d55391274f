#!/usr/bin/env bash
# Tarnwick beside CuteCom and GTKTerm on the same workloads: the shipping
# build, then the side-by-side harness at a common rate and at the fastest
# one. Each run prints its summary table; raw lines and screenshots stay in
# bench-results/.
#
#   scripts/bench-peers.sh [REPEATS]   (default 3)
#
# BENCH_PEERS names the harness (default ../shared/bench-peers).
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-3}
peers=${BENCH_PEERS:-../shared/bench-peers}
[ -x "$peers/run.sh" ] || { echo "no harness at $peers/run.sh (set BENCH_PEERS)" >&2; exit 1; }

bash scripts/deps.sh cutecom gtkterm python3 gcc
cmake -S . -B build-bench-peers -G Ninja -DTW_SANITIZE= -DTW_LINK_ONLY=OFF >build-bench-peers.log 2>&1 &&
  ninja -C build-bench-peers -j "${JOBS:-2}" tarnwick >>build-bench-peers.log 2>&1 || {
  tail -n 40 build-bench-peers.log
  echo "build failed" >&2
  exit 1
}

export TARNWICK_EXE=$PWD/build-bench-peers/tarnwick
for baud in 115200 3686400; do
  echo "== $baud baud"
  "$peers/run.sh" -a "tarnwick cutecom gtkterm" -w "paced idle" -n "$repeats" -b "$baud"
done
