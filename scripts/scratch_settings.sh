# Sourced by the demo and screenshot scripts: settings of a scratch config
# directory (XDG_CONFIG_HOME must name it), never the user's own.

# Lets Tarnwick write all its settings once, with nothing shown, so that
# later runs restore a whole file whose values the caller then changes.
# TARNWICK_BUILD names the caller's build directory.
write_first_settings() {
  local settings=$XDG_CONFIG_HOME/tarnwick/settings wait=1
  while [ ! -s "$settings" ] && [ "$wait" -le 8 ]; do
    QT_QPA_PLATFORM=offscreen "${TARNWICK_BUILD:-build}/tarnwick" 2>/dev/null &
    local pid=$!
    sleep "$wait"
    # Too early, and the signal ends it before it could save: try longer.
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    wait=$((wait * 2))
  done
  [ -s "$settings" ] || { echo "Tarnwick wrote no settings" >&2; return 1; }
}

set_setting() { sed -i "s|^$1=.*|$1=$2|" "$XDG_CONFIG_HOME/tarnwick/settings"; }

# The port by its place in the list: the name kept beside it is cleared, or
# it would pick whatever port was there when the file was written.
set_port_index() {
  set_setting ComboBoxUartPort "i:$1"
  set_setting ComboBoxUartPortText "s:"
}

# The model's place in the "Model Number" list.
model_index() {
  local i=0 m
  for m in QM-31D QM-32D QM-31 QM-32 RZT-70 VX-15 VX-60; do
    [ "$m" = "$1" ] && { echo "$i"; return; }
    i=$((i + 1))
  done
  echo "unknown model $1" >&2
  return 1
}
