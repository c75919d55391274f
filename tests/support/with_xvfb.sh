#!/usr/bin/env bash
# Runs a command on an X server of its own: with_xvfb.sh [Xvfb options --] command...
# The server picks a free display itself (-displayfd), so any number of these
# can run side by side, which xvfb-run -a cannot promise.
set -euo pipefail
server_options=()
if [[ " $* " == *" -- "* ]]; then
  while [ "$1" != "--" ]; do server_options+=("$1"); shift; done
  shift
fi
fifo=$(mktemp -u "${TMPDIR:-/tmp}/tw-xvfb-XXXXXX")
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "${server_options[@]}" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
read -r -t 20 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
exec 3>&-
DISPLAY=":$display" "$@"
