#!/usr/bin/env bash
# Builds Tarnwick for 64-bit Windows on Debian 12: the MinGW-w64 cross
# compiler, Qt 6 built for it, and the project configured with that Qt's
# qt-cmake into build-windows/ (BUILD_DIR= names another).
#
#   scripts/windows.sh [ninja targets...]     (default: everything, the
#                                             installer and the zip too)
#
# Qt comes from ../shared/qt6-mingw (beside the clone) when its tarball is
# there, unpacked under /opt; otherwise it is built by the recipe that made
# that tarball, kept here as scripts/qt6-mingw-build.sh (QT_BUILD_SCRIPT
# names another).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-2}
build=${BUILD_DIR:-build-windows}
qt_version=6.4.2
qt_prefix=/opt/qt6-mingw-$qt_version
shared=${TW_SHARED:-../shared}

bash scripts/deps.sh

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ! -x "$qt_prefix/bin/qt-cmake" ]; then
  tarball=$shared/qt6-mingw/qt6-mingw-$qt_version.tar.xz
  if [ -f "$tarball" ]; then
    echo "Unpacking $tarball under /opt"
    $SUDO tar -C /opt -xJf "$tarball"
  else
    recipe=${QT_BUILD_SCRIPT:-scripts/qt6-mingw-build.sh}
    [ -f "$recipe" ] || { echo "no Qt for MinGW: neither $tarball nor a build script ($recipe)" >&2; exit 1; }
    echo "Building Qt $qt_version for MinGW with $recipe (about 12 minutes on 2 cores)"
    # The recipe fetches Debian's qt6-base source.
    bash scripts/deps.sh dpkg-dev gcc-mingw-w64-x86-64-posix
    # One-line lists and deb822 ones ("Types: deb deb-src") alike.
    if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
      # The sources come from where the packages do, under the same key:
      # apt refuses one archive named with two Signed-By values.
      if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:[^\n]*deb/ && !/debian-security/ { sub(/Types:[^\n]*/, "Types: deb-src"); print; exit }' \
          /etc/apt/sources.list.d/debian.sources | $SUDO tee /etc/apt/sources.list.d/tarnwick-src.sources >/dev/null
      else
        echo "deb-src http://deb.debian.org/debian bookworm main" | $SUDO tee /etc/apt/sources.list.d/tarnwick-src.list >/dev/null
      fi
      $SUDO apt-get update -qq
    fi
    out=$(mktemp -d "${TMPDIR:-/tmp}/qt6-mingw-out-XXXXXX")
    $SUDO env OUT="$out" bash "$recipe" "$qt_prefix" "$JOBS"
    rm -rf "$out"
  fi
fi

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(all windows_package)
log=$build.log
mkdir -p "$build"
{
  "$qt_prefix/bin/qt-cmake" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTW_BENCH=OFF -DTW_GTEST_SOURCE=/usr/src/googletest &&
    ninja -C "$build" -j "$JOBS" "${targets[@]}"
} >"$log" 2>&1 || {
  tail -n 60 "$log"
  echo "Windows build failed (all of it in $log)" >&2
  exit 1
}
echo "Windows build in $build"
ls "$build"/tarnwick-*-setup.exe "$build"/tarnwick-*-win64.zip 2>/dev/null || true
