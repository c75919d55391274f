#!/usr/bin/env bash
# Runs a test program as a client of a Wayland desktop of its own: sway on its
# headless backend, with Xwayland, and wtype for the keyboard.
#   sway_session.sh PLATFORM TEST_PROGRAM SIMULATOR [test options...]
# PLATFORM is the Qt platform the program runs on: wayland, or xcb (through
# Xwayland). Sway refuses to run as root, so under root the session, the
# program and the simulator run as nobody, from copies in a private folder:
# the build tree may lie where nobody cannot reach it.
set -euo pipefail
platform=$1 program=$2 simulator=$3
shift 3

missing=()
for tool in sway Xwayland wtype setpriv; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ "$platform" = wayland ] && ! dpkg-query -W -f='${Status}' qt6-wayland 2>/dev/null | grep -q "ok installed"; then
  missing+=(qt6-wayland)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "not installed: ${missing[*]} (scripts/deps.sh installs them)" >&2
  exit 1
fi

as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --); fi

dir=$(mktemp -d /tmp/tarnwick-sway-XXXXXX)
pids=()
# The simulators a test run started and could not end itself (it aborted):
# this session's own copy of the program, told by its path, never by name.
end_our_simulators() {
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2>/dev/null)" = "$dir/tarnwick-sim" ] || continue
    pid=${exe#/proc/}
    kill "${pid%/exe}" 2>/dev/null || true
  done
}
cleanup() {
  end_our_simulators
  # Sway ends its Xwayland and removes the X sockets and lock as it goes.
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
# A run cut short (ctest's time-out) still ends the session and removes its files.
trap 'exit 143' TERM INT HUP

run="$dir/run"
mkdir -m 0700 "$run" "$run/home"
cp "$program" "$dir/tests"
cp "$simulator" "$dir/tarnwick-sim"
cp "$(dirname "$0")/../support/lsan.supp" "$dir/lsan.supp"
cat >"$dir/config" <<CONFIG
xwayland enable
output HEADLESS-1 resolution 1280x900
exec printenv DISPLAY >$run/display
CONFIG
chmod 0755 "$dir" "$dir/tests" "$dir/tarnwick-sim"
if [ "$(id -u)" -eq 0 ]; then chown -R nobody:nogroup "$run"; fi

session=(env -i PATH="$PATH" HOME="$run/home" XDG_RUNTIME_DIR="$run" LANG=C.UTF-8)
"${session[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${as_user[@]}" sway -c "$dir/config" >"$dir/sway.log" 2>&1 &
pids+=($!)

socket=""
for _ in $(seq 200); do
  socket=$(cd "$run" && ls -1 wayland-* 2>/dev/null | grep -v '\.lock$' | head -n 1 || true)
  if [ -n "$socket" ] && [ -s "$run/display" ]; then break; fi
  sleep 0.1
done
if [ -z "$socket" ] || [ ! -s "$run/display" ]; then
  echo "sway did not start:" >&2
  cat "$dir/sway.log" >&2
  exit 1
fi
session+=(WAYLAND_DISPLAY="$socket" DISPLAY="$(cat "$run/display")" XDG_SESSION_TYPE=wayland)

# Without a virtual keyboard already there, the first key of each wtype call
# is lost.
"${session[@]}" "${as_user[@]}" wtype -s 3000000 &
pids+=($!)
# And it has to be there before the first call: on a busy machine it may
# take a while to announce itself.
keyboard=""
for _ in $(seq 200); do
  sock=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -n 1 || true)
  keyboard=$("${session[@]}" SWAYSOCK="$sock" "${as_user[@]}" swaymsg -t get_inputs 2>/dev/null | grep -c '"type": "keyboard"' || true)
  [ "${keyboard:-0}" -gt 0 ] && break
  sleep 0.1
done
if [ "${keyboard:-0}" -eq 0 ]; then
  echo "wtype's keyboard did not appear in sway" >&2
  exit 1
fi

# A leak's stack goes through Qt's libraries, which keep no frame pointers,
# only when unwound the slow way: otherwise the suppressions cannot name them.
#
# Qt 6.4's Wayland client (Debian 12's) now and then frees a proxy twice in
# its own event thread and aborts in libwayland ("wl_proxy_unref: Assertion
# `proxy->refcount > 0' failed"), a race fixed in later Qt, whatever the test
# does (under ASan, every other run: that build runs only through Xwayland).
# Only that abort earns one more run, and the log says so; any other failure
# stands.
run_tests() {
  "${session[@]}" QT_QPA_PLATFORM="$platform" TW_SIM_PATH="$dir/tarnwick-sim" \
    LSAN_OPTIONS="suppressions=$dir/lsan.supp" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0" \
    "${as_user[@]}" "$dir/tests" "$@" 2> >(tee "$dir/tests.err" >&2)
}
status=0
run_tests "$@" || status=$?
if [ $status -ne 0 ] && grep -q "wl_proxy_unref: Assertion .proxy->refcount > 0' failed" "$dir/tests.err"; then
  echo "--- Qt's Wayland client aborted in its event thread (the Qt 6.4 race above): once more" >&2
  end_our_simulators
  status=0
  run_tests "$@" || status=$?
fi
if [ $status -ne 0 ]; then
  echo "--- sway's log" >&2
  tail -n 20 "$dir/sway.log" >&2
fi
exit $status
