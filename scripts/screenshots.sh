#!/usr/bin/env bash
# Makes the README's pictures again: Tarnwick beside a simulated VX-60 on a
# virtual screen, after Read All, in English and Chinese, narrow and
# extended. Writes docs/screenshots/main{,-extended}-{en,zh}.png.
# Nothing of the user's own settings is read or written.
#   SCALE=2 scripts/screenshots.sh   as on a high-DPI screen (files named -x2)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--on-screen" ]; then
  bash scripts/deps.sh
  cmake -S . -B build-screenshots -G Ninja -DTW_BENCH=OFF -DTW_TESTS=OFF >/dev/null
  ninja -C build-screenshots -j "${JOBS:-2}" tarnwick tarnwick-sim
  exec bash tests/support/with_xvfb.sh -screen 0 2600x1600x24 -- bash "$0" --on-screen
fi

out=docs/screenshots
mkdir -p "$out"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tw-shots-XXXXXX")
sim=""
app=""
cleanup() {
  for p in $app $sim; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -m 700 "$scratch/run"
export XDG_RUNTIME_DIR=$scratch/run XDG_CONFIG_HOME=$scratch/config
source scripts/scratch_settings.sh
export TARNWICK_BUILD=build-screenshots
unset QT_QPA_PLATFORM
scale=${SCALE:-1}
suffix=""
if [ "$scale" != 1 ]; then
  export QT_SCALE_FACTOR=$scale
  suffix="-x$scale"
fi

# Positions inside the window, from the form's layout.
OPEN_PORT="259 36"
READ_ALL="369 643"
EXTEND="669 643"

build-screenshots/sim/tarnwick-sim --model VX-60 >"$scratch/sim.out" &
sim=$!
for _ in $(seq 100); do grep -q '^PORT ' "$scratch/sim.out" && break; sleep 0.1; done
grep -q '^PORT ' "$scratch/sim.out" || { echo "the simulator did not start" >&2; exit 1; }

start_app() {
  build-screenshots/tarnwick &
  app=$!
  window=$(xdotool search --sync --onlyvisible --pid "$app" | head -n 1)
  sleep 1
}

stop_app() {
  kill "$app"
  wait "$app" || true
  app=""
}

click() {
  local x y
  read -r x y <<<"$1"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove "$(awk -v o="$X" -v p="$x" -v s="$scale" 'BEGIN { printf "%d", o + p * s }')" \
    "$(awk -v o="$Y" -v p="$y" -v s="$scale" 'BEGIN { printf "%d", o + p * s }')" click 1
}

shot() {
  sleep 0.5
  import -window "$window" "$out/$1$suffix.png"
  echo "$out/$1$suffix.png"
}

write_first_settings
for lang in en zh; do
  set_port_index 0   # a lone simulator's port comes first
  set_setting ComboBoxModelNo "i:$(model_index VX-60)"
  set_setting RadioButtonLanguageEnglish "i:$([ $lang = en ] && echo 1 || echo 0)"
  set_setting RadioButtonLanguageChinese "i:$([ $lang = zh ] && echo 1 || echo 0)"
  start_app
  click "$OPEN_PORT"
  sleep 0.5
  click "$READ_ALL"
  sleep 4
  shot "main-$lang"
  click "$EXTEND"
  shot "main-extended-$lang"
  stop_app
done
