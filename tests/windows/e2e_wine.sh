#!/usr/bin/env bash
# Tarnwick for Windows end to end under Wine, on a virtual screen of its own,
# against the native simulator on a pseudo-terminal mapped as COM1:
#
#   tests/windows/e2e_wine.sh SETUP.EXE TARNWICK-SIM [SCREENSHOT.png]
#
# The installer installs silently into a fresh prefix; the installed window
# opens COM1, reads the module into the form and writes it back; its
# settings are in the registry; Keyboard Test sends typed keys to the module
# as HID frames; tarnwick-cli reads and writes through COM1 and is refused
# it while the window holds it; the uninstaller removes what was installed.
# Each check says what it found when it fails. SCREENSHOT keeps the window
# after Read All.
set -euo pipefail
setup=$(realpath "$1") sim=$(realpath "$2") shot=${3:+$(realpath -m "$3")}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-wine-XXXXXX")
pids=()
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine leaves its server's socket directory in $TMPDIR: in the run's own.
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
cleanup() {
  local status=$?
  # Wine first, while its X server is still there.
  wineserver -k >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ $status -eq 0 ] || echo "failed; the run's files: $work (kept)" >&2
  [ $status -ne 0 ] || rm -rf "$work"
  exit $status
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }
# until DEADLINE_S COMMAND...: runs COMMAND every 0.2 s until it succeeds.
until_ok() {
  local deadline=$(($(date +%s) + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# A screen no other test uses: the server picks the display itself.
exec {displayfd}<> <(:)
Xvfb -displayfd $displayfd -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display <&$displayfd || fail "Xvfb did not start"
export DISPLAY=:$display

wineboot -i >"$work/wineboot.log" 2>&1
wine "$setup" /S
wineserver -w
# Wine names the user's folder after the Unix user.
inst=$(find "$WINEPREFIX/drive_c/users" -maxdepth 5 -type d -path '*/Local/Programs/Tarnwick' | head -1)
menu=$(find "$WINEPREFIX/drive_c/users" -type d -path '*Start Menu/Programs/Tarnwick' | head -1)
for f in tarnwick.exe tarnwick-cli.exe uninstall.exe Qt6Core.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
  [ -f "$inst/$f" ] || fail "the installer left out $f"
done
[ -f "$menu/Tarnwick.lnk" ] && [ -f "$menu/Tarnwick with a simulated module.lnk" ] &&
  [ -f "$menu/Uninstall Tarnwick.lnk" ] || fail "Start-menu entries missing: $(ls "$menu" 2>&1)"
pass "silent install into $inst, with its Start-menu entries"

# The simulator with settings of its own, so that what the form shows can
# only have come from it.
state=$work/module-state
start_sim() {
  rm -f "$work/sim.out"
  "$sim" --model VX-60 --state "$state" --trace --link "$work/sim-port" >"$work/sim.out" 2>>"$work/sim.trace" &
  sim_pid=$!
  pids+=($sim_pid)
  until_ok 10 grep -q '^PORT ' "$work/sim.out" || fail "the simulator did not start"
}
start_sim
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
sed -i 's/^name=.*/name=WineE2E/; s/^pin=.*/pin=2468/; s/^lesadvuuid=.*/lesadvuuid=ABCD/' "$state"
start_sim
pty=$(readlink -f "$work/sim-port")

# COM1 through the registry; a dosdevices link would be put back to the
# machine's console at Wine's next start.
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$pty" /f >/dev/null
wineserver -w
# Wine's mount manager makes the link as it starts, not always before the
# first program it starts is done.
com1_is() { wine cmd /c exit; [ "$(readlink "$WINEPREFIX/dosdevices/com1")" = "$1" ]; }
until_ok 30 com1_is "$pty" || fail "COM1 leads to $(readlink "$WINEPREFIX/dosdevices/com1"), not $pty"
pass "COM1 is $pty"

# save_log FILE: the log of the window $win, saved through its own Save Log
# (Ctrl+S in the log).
save_log() {
  local file_win='Z:'$(echo "$1" | tr / '\\')
  click 150 240
  xdotool key ctrl+s
  sleep 1.5
  [ -z "${E2E_DEBUG:-}" ] || import -window root "$work/save-dialog.png"
  xdotool key End shift+Home  # the dialog offers a name of its own (its edit takes no Ctrl+A)
  xdotool type --delay 20 "$file_win"
  xdotool key Return
  until_ok 10 test -s "$1" || fail "Save Log wrote nothing"
}

wine "$inst/tarnwick.exe" >"$work/tarnwick.log" 2>&1 &
pids+=($!)
until_ok 30 xdotool search --onlyvisible --name '^Tarnwick V' || fail "no Tarnwick window"
win=$(xdotool search --onlyvisible --name '^Tarnwick V' | head -1)
# Clicks at the form's own control positions (src/design/field_set.inc).
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.3; }
traced() { grep -c "$1" "$work/sim.trace" || true; }

click 457 50 && xdotool key End Return && sleep 0.3  # Model Number: VX-60, the last
click 259 36                                         # Open
before=$(traced ' RX ')
click 369 643                                        # Read All
# The read is over when the module has heard nothing new for a second.
last=-1
until_ok 30 bash -c "n=\$(grep -c ' RX ' '$work/sim.trace'); [ \$n -gt $before ] && sleep 1 &&
  [ \$(grep -c ' RX ' '$work/sim.trace') -eq \$n ]" || fail "Read All sent nothing"
sleep 0.5
if [ -n "$shot" ]; then
  eval "$(xdotool getwindowgeometry --shell "$win")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot"
fi

save_log "$work/log.txt"
for said in 'WineE2E' '2468' 'ABCD'; do
  grep -q "$said" "$work/log.txt" || fail "the log has no $said: $(cat "$work/log.txt")"
done
grep -q 'Read 21 of 21 settings' "$work/log.txt" || fail "Read All did not end well: $(tail -n 3 "$work/log.txt")"
pass "Read All: the module's name, PIN and UUID in the log, and 'Read 21 of 21 settings'"

# While the window holds COM1, nobody else gets it.
if out=$(timeout 60 wine "$inst/tarnwick-cli.exe" read --port COM1 --model VX-60 2>&1); then
  fail "tarnwick-cli read COM1 while the window held it: $out"
fi
echo "$out" | grep -qi 'in use\|another program' || fail "a held COM1 was not reported as in use: $out"
pass "COM1 is refused to tarnwick-cli while the window holds it"

# Write All with a new name.
xdotool mousemove --window "$win" 470 92 click --repeat 3 1
sleep 0.3
xdotool key ctrl+a BackSpace
xdotool type --delay 20 'WroteUnderWine'
click 473 643                                        # Write All
until_ok 30 grep -q '^name=WroteUnderWine$' "$state" || fail "Write All left the module's name: $(grep ^name= "$state")"
pass "Write All changed the module's state file"

# Keyboard Test: keys typed into Tarnwick's own window reach the module as
# HID frames, through the low-level hook; Escape ends it.
frames=$(traced ' -- HID keyboard')
click 68 644
sleep 0.5
xdotool key a
until_ok 10 bash -c "[ \$(grep -c ' -- HID keyboard' '$work/sim.trace') -ge $((frames + 2)) ]" ||
  fail "Keyboard Test sent no HID frames for a typed key"
grep ' -- HID keyboard' "$work/sim.trace" | tail -n +$((frames + 1)) | grep -q 'keys=04' ||
  fail "the key 'a' (usage 04) is not among the frames: $(grep ' -- HID' "$work/sim.trace" | tail -n 4)"
# And keys typed into another program's window: the hook watches the
# whole desktop (Wine's part of it: its own windows), never eating a key.
wine notepad >/dev/null 2>&1 &
notepad=$!
pids+=($notepad)
until_ok 30 xdotool search --onlyvisible --name 'Notepad' || fail "no Notepad window"
other=$(xdotool search --onlyvisible --name 'Notepad' | head -1)
xdotool mousemove --window "$other" 60 60 click 1
sleep 0.5
frames=$(traced ' -- HID keyboard')
xdotool key b
until_ok 10 bash -c "grep ' -- HID keyboard' '$work/sim.trace' | tail -n +$((frames + 1)) | grep -q 'keys=05'" ||
  fail "a key typed into Notepad sent no HID frame: $(grep ' -- HID' "$work/sim.trace" | tail -n 4)"
xdotool key Escape
sleep 1
frames=$(traced ' -- HID keyboard')
xdotool key c
sleep 1
[ "$(traced ' -- HID keyboard')" -eq "$frames" ] || fail "Escape did not end Keyboard Test: a key after it was sent"
kill "$notepad"
wait "$notepad" 2>/dev/null || true
pass "Keyboard Test sent the keys typed into its own window and into another as HID frames; Escape ended it"

# Closed the way its window closes: the port goes and the settings are kept.
click 160 685  # the status line: gives the window the focus, and does nothing
xdotool key --window "$win" alt+F4 2>/dev/null
until_ok 20 bash -c "! xdotool search --onlyvisible --name '^Tarnwick V' 2>/dev/null" || fail "the window did not close"
wineserver -w
reg=$(wine reg query 'HKCU\SOFTWARE\Tarnwick' 2>&1)
echo "$reg" | grep -q 'ComboBoxModelNo *REG_DWORD *0x6' || fail "settings: no model index 6 in $reg"
echo "$reg" | grep -q 'ComboBoxUartPortText *REG_SZ *COM1' || fail "settings: no COM1 in $reg"
echo "$reg" | grep -q 'EditBleSlaveAdvUUID *REG_SZ *ABCD' || fail "settings: no UUID read from the module in $reg"
[ "$(echo "$reg" | grep -c 'REG_')" -ge 24 ] || fail "settings: fewer than 24 values in $reg"
pass "the settings are in HKCU\\SOFTWARE\\Tarnwick"

# tarnwick-cli through COM1: read, then write with verification.
out=$(timeout 60 wine "$inst/tarnwick-cli.exe" read --port COM1 --model VX-60 2>/dev/null) || fail "tarnwick-cli read failed: $out"
echo "$out" | grep -q '^name=WroteUnderWine' || fail "tarnwick-cli read: $out"
printf 'model=VX-60\nname=FromTheCli\npin=1357\n' >"$work/profile.txt"
profile_win='Z:'$(echo "$work/profile.txt" | tr / '\\')
json=$(timeout 90 wine "$inst/tarnwick-cli.exe" write --port COM1 --profile "$profile_win" --verify --json 2>/dev/null) ||
  fail "tarnwick-cli write --verify failed: $json"
echo "$json" | grep -q '"result":"ok"' && echo "$json" | grep -q '"verified":true' || fail "tarnwick-cli write --verify: $json"
grep -q '^name=FromTheCli$' "$state" && grep -q '^pin=1357$' "$state" || fail "the CLI's write did not reach the module"
pass "tarnwick-cli read and write --verify through COM1"

# A port the system does not have: the advice names this system's own way
# of listing the ports.
if out=$(timeout 60 wine "$inst/tarnwick-cli.exe" read --port COM9 --model VX-60 2>&1); then
  fail "tarnwick-cli read a COM9 that is not there: $out"
fi
echo "$out" | grep -q 'COM9 is not there any more, or never was.*check the name (mode)' ||
  fail "a missing COM9 was not said as such: $out"
pass "a port that is not there is said so, with how to list the ports"

# Ctrl+C: Wine hands SIGINT to a console program as CTRL_C_EVENT. With a
# module that never answers, the search over the rates is still under way
# when it comes.
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
rm -f "$work/sim.out"
"$sim" --model VX-60 --silent --link "$work/silent-port" >"$work/sim.out" 2>/dev/null &
sim_pid=$!
pids+=($sim_pid)
until_ok 10 grep -q '^PORT ' "$work/sim.out" || fail "the silent simulator did not start"
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$(readlink -f "$work/silent-port")" /f >/dev/null
wineserver -w
until_ok 30 com1_is "$(readlink -f "$work/silent-port")" || fail "COM1 does not lead to the silent module"
wine "$inst/tarnwick-cli.exe" detect --port COM1 >"$work/stopped.out" 2>"$work/stopped.err" &
cli=$!
until_ok 20 grep -q 'trying 115200 Bd' "$work/stopped.err" || fail "tarnwick-cli never got going: $(cat "$work/stopped.err")"
kill -INT "$cli"
status=0
wait "$cli" || status=$?
[ "$status" -eq 130 ] || fail "tarnwick-cli ended with $status after Ctrl+C, not 130: $(tail -n 3 "$work/stopped.err")"
grep -q 'stopped by SIGINT' "$work/stopped.err" || fail "tarnwick-cli did not say it was stopped: $(cat "$work/stopped.err")"
pass "Ctrl+C stops tarnwick-cli with status 130, saying so"

# The simulated module in process, as its Start-menu entry starts it: no
# port at all behind it. The wired COM1 still leads to the silent module.
wine "$inst/tarnwick.exe" --simulate QM-31D >"$work/simulated.log" 2>&1 &
pids+=($!)
until_ok 30 xdotool search --onlyvisible --name '^Tarnwick V' || fail "no Tarnwick window with --simulate"
win=$(xdotool search --onlyvisible --name '^Tarnwick V' | head -1)
click 259 36   # Open: the simulated port and its model are picked already
click 369 643  # Read All
# Nothing outside the program sees the module answer: the log is saved
# again (under a new name each time) until it holds Read All's end.
for try in 1 2 3 4 5 6; do
  sleep 2
  said=$work/simulated-$try.txt
  save_log "$said"
  grep -q 'Read 21 of 21 settings' "$said" && break
done
grep -q 'Read 21 of 21 settings' "$said" || fail "Read All from the simulated module did not end well: $(tail -n 3 "$said")"
grep -q 'QM31D-V2.3' "$said" || fail "the simulated module's version is not in the log: $(cat "$said")"
xdotool key --window "$win" alt+F4 2>/dev/null
until_ok 20 bash -c "! xdotool search --onlyvisible --name '^Tarnwick V' 2>/dev/null" || fail "the window did not close"
wineserver -w
pass "Read All from the simulated module in process fills the form without any port"

wine "$inst/uninstall.exe" /S
wineserver -w
until_ok 20 test ! -e "$inst" || fail "the uninstaller left $(ls "$inst")"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder: $(ls "$menu")"
if wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick' >/dev/null 2>&1; then
  fail "the uninstaller left its registry entry"
fi
pass "uninstalled"
