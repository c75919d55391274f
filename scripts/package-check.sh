#!/usr/bin/env bash
# The package as a user gets it: builds the .deb, unpacks it into a scratch
# directory in build-package, validates the desktop entry, the metainfo and
# the manual pages it installs, starts the programs from the unpacked tree,
# checks what the package depends on and has lintian look it over.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(bash scripts/package.sh | tail -n 1)
scratch=$PWD/${PACKAGE_BUILD:-build-package}/package-check
rm -rf "$scratch"
mkdir -p "$scratch/root" "$scratch/config"
mkdir -m 700 "$scratch/runtime"
root=$scratch/root
dpkg-deb -x "$deb" "$root"

failures=0
fail() {
  echo "package check: $*" >&2
  failures=$((failures + 1))
}

# Width and height from a PNG's header chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

share=$root/usr/share
for f in usr/bin/tarnwick usr/bin/tarnwick-cli usr/bin/tarnwick-sim usr/share/man/man1/tarnwick-cli.1.gz \
  usr/share/doc/tarnwick/changelog.gz usr/share/doc/tarnwick/copyright \
  usr/share/applications/tarnwick.desktop usr/share/metainfo/tarnwick.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/tarnwick.svg \
  usr/share/man/man1/tarnwick.1.gz usr/share/man/man1/tarnwick-sim.1.gz; do
  [ -s "$root/$f" ] || fail "the package has no /$f"
done
for size in 48 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/tarnwick.png
  if [ ! -s "$png" ]; then
    fail "the package has no ${size}x${size} icon"
  elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
    fail "the ${size}x${size} icon is $(png_size "$png")"
  fi
done

# The PNGs are the window's drawing; the SVG is the same logo drawn by hand
# and must not drift from it. Edge smoothing alone differs by about 0.007;
# a pin moved by two grid units, or another shade of orange, by 0.02.
rsvg-convert -w 256 -h 256 "$share/icons/hicolor/scalable/apps/tarnwick.svg" -o "$scratch/svg-256.png"
rmse=$(compare -metric RMSE "$share/icons/hicolor/256x256/apps/tarnwick.png" "$scratch/svg-256.png" null: 2>&1 |
  sed -n 's/.*(\([0-9.e-]*\)).*/\1/p' || true)
if [ -z "$rmse" ] || ! awk -v d="$rmse" 'BEGIN { exit !(d < 0.015) }'; then
  fail "the SVG icon differs from the window's logo (RMSE ${rmse:-unknown}, at most 0.015)"
fi

entry=$share/applications/tarnwick.desktop
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || fail "desktop-file-validate: $out"
# What the menu shows and starts must be in the package.
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -s "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon $icon is not installed"
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$root/usr/bin/$program" ] || fail "the desktop entry starts $program, which is not installed"

# Warnings fail too. The component is named after its desktop entry,
# tarnwick.desktop: a reverse domain name would need a domain of our own.
# validate-tree also finds the desktop entry the metainfo launches.
appstream_override=--override=cid-desktopapp-is-not-rdns=info
appstreamcli validate --no-net "$appstream_override" "$share/metainfo/tarnwick.metainfo.xml" ||
  fail "appstreamcli validate failed"
appstreamcli validate-tree --no-net "$appstream_override" "$root" || fail "appstreamcli validate-tree failed"

for page in tarnwick tarnwick-cli tarnwick-sim; do
  out=$(zcat "$share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1) || fail "groff failed on $page.1"
  [ -z "$out" ] || fail "groff on $page.1: $out"
done

# The programs as installed: stripped, and finding every library they need.
for program in "$root"/usr/bin/*; do
  file -b "$program" | grep -q ', stripped' || fail "${program##*/} is not stripped"
  missing=$(ldd "$program" | grep 'not found' || true)
  [ -z "$missing" ] || fail "${program##*/} needs libraries the system lacks: $missing"
done
usage=$("$root/usr/bin/tarnwick-sim" --help) || fail "tarnwick-sim --help failed"
grep -q '^usage: tarnwick-sim' <<<"$usage" || fail "tarnwick-sim --help printed no usage"
usage=$("$root/usr/bin/tarnwick-cli" --help) || fail "tarnwick-cli --help failed"
grep -q '^usage: tarnwick-cli' <<<"$usage" || fail "tarnwick-cli --help printed no usage"
usage=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/tarnwick" --help) || fail "tarnwick --help failed without a display"
grep -q '^usage: tarnwick ' <<<"$usage" || fail "tarnwick --help printed no usage"
# Tarnwick ends on SIGTERM as on its close button, saving its settings: a
# clean exit and a settings file show that it came up whole.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
  XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime" \
  timeout --preserve-status -k 5 5 "$root/usr/bin/tarnwick" >"$scratch/tarnwick.log" 2>&1 ||
  fail "tarnwick did not start and stop cleanly: $(tail -n 5 "$scratch/tarnwick.log")"
[ -s "$scratch/config/tarnwick/settings" ] || fail "tarnwick saved no settings on SIGTERM"

# Libraries come from dpkg-shlibdeps, with versions; the fonts are named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
for need in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libx11-6 libxtst6 \
  fonts-dejavu-core fonts-dejavu-extra fonts-wqy-microhei; do
  grep -qxF "$need" <<<"$names" || fail "Depends lacks $need: $depends"
done
grep -qE 'libqt6widgets6 \(>= [0-9]' <<<"$depends" || fail "Depends has no versioned Qt library: $depends"

# Debian's own checks, errors and warnings alike. Root is warned against
# running lintian, which says nothing about the package. Lintian leaves a
# cache file of its own in its temporary directory, so it gets one here.
mkdir -p "$scratch/lintian-tmp"
if ! report=$(TMPDIR=$scratch/lintian-tmp lintian --fail-on error,warning "$deb" 2>&1); then
  fail "lintian: $(grep -v 'running with root privileges' <<<"$report")"
fi

if [ "$failures" -ne 0 ]; then
  echo "package check: $failures failed" >&2
  exit 1
fi
rm -rf "$scratch"
echo "package check: $(basename "$deb"), $(stat -c %s "$deb") bytes"
echo "Depends: $depends"
