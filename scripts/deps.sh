#!/usr/bin/env bash
# Installs what building, running and testing Tarnwick needs on Debian 12.
# Only missing packages are fetched, so a second run costs a few seconds.
# Packages named as arguments are added (the benchmarks' peers, say).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxtst-dev libxkbcommon-dev libwayland-dev
  fonts-wqy-microhei fonts-dejavu-core fonts-dejavu-extra
  xvfb xauth xdotool imagemagick socat
  sway xwayland qt6-wayland wtype
  minicom
  g++-mingw-w64-x86-64-posix wine wine64 nsis openbox zip
  file desktop-file-utils appstream librsvg2-bin groff-base dpkg-dev lintian
  clang-14 libclang-rt-14-dev llvm-14
  qemu-system-x86 busybox-static kmod cpio
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
