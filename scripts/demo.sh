#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarnwick beside a simulated
# module on a virtual port, with that port and the same model already
# chosen: click "Open", then "Read All". Tarnwick runs on settings of its
# own here, which are thrown away afterwards; the user's are not touched.
#   MODEL=VX-15 scripts/demo.sh    to simulate another model
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

cmake -S . -B build-demo -G Ninja -DTW_BENCH=OFF -DTW_TESTS=OFF >/dev/null
ninja -C build-demo -j "${JOBS:-2}" tarnwick tarnwick-sim

MODEL=${MODEL:-QM-31D}
source scripts/scratch_settings.sh
export TARNWICK_BUILD=build-demo
index=$(model_index "$MODEL")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tw-demo-XXXXXX")
export XDG_CONFIG_HOME=$scratch/config
coproc SIM { exec build-demo/sim/tarnwick-sim --model "$MODEL"; }
SIM_PID=$SIM_PID
trap 'kill "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true; rm -rf "$scratch"' EXIT
read -r -t 10 line <&"${SIM[0]}" || { echo "the simulator did not start" >&2; exit 1; }
echo "Simulated $MODEL on ${line#PORT }"

write_first_settings
set_port_index 0  # a lone simulator's port comes first
set_setting ComboBoxModelNo "i:$index"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Tarnwick on a virtual screen (xvfb-run)." >&2
  xvfb-run -a -s '-screen 0 1280x1024x24' build-demo/tarnwick
else
  build-demo/tarnwick
fi
