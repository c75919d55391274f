#!/usr/bin/env bash
# Builds the Debian package from the shipping build in build-package and
# prints the path of the .deb as the last line.
#   PACKAGE_BUILD=build scripts/package.sh   packages a shipping build that
#                                            is already configured there
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

JOBS=${JOBS:-2}
dir=${PACKAGE_BUILD:-build-package}
log=$dir/package.log
configure=(true)
if [ -z "${PACKAGE_BUILD:-}" ]; then
  mkdir -p "$dir"
  # Only what the package holds is built: no tests, no benchmarks.
  configure=(cmake -S . -B "$dir" -G Ninja -DTW_SANITIZE= -DTW_LINK_ONLY=OFF -DTW_BENCH=OFF -DTW_TESTS=OFF)
fi

{
  "${configure[@]}" &&
    ninja -C "$dir" -j "$JOBS" tw_shipped &&
    rm -f "$dir"/tarnwick_*.deb &&
    (cd "$dir" && cpack -G DEB)
} >"$log" 2>&1 || {
  tail -n 60 "$log" >&2
  echo "packaging failed; the whole log is $log" >&2
  exit 1
}

debs=("$dir"/tarnwick_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no tarnwick_*.deb" >&2; exit 1; }
realpath "${debs[0]}"
