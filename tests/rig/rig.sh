#!/usr/bin/env bash
# Real serial drivers for the tests: Debian's own kernel under QEMU (TCG),
# with a 16550 UART as /dev/ttyS1 and an FTDI adapter as /dev/ttyUSB0, each
# wired to a tarnwick-sim on the host through a unix socket.
#
#   rig.sh image OUT PROGRAM...
#       the kernel (fetched once into the cache), an initramfs and the
#       programs with their shared libraries, all under OUT
#   rig.sh run OUT SECONDS GUEST-COMMAND
#       boots OUT's image, runs GUEST-COMMAND (busybox sh) in the guest and
#       exits with its status; every process started here ends by its PID
#       within SECONDS. RIG_SIM_USB and RIG_SIM_UART hold each simulator's
#       options (a model, a state file), RIG_KEEP a directory that keeps
#       what the run wrote to /out in the guest.
#
# In the guest the programs are in /rig/bin and /out is the run's own
# folder on the host. A guest line "@@rig unplug" pulls the FTDI adapter
# out, "@@rig replug" plugs it back (QMP device_del / device_add), and
# "@@rig replug-other" plugs in another adapter (serial RIG0002) instead; a
# simulator's output is in /out/sim-usb.log or /out/sim-uart.log on the host.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=${TW_RIG_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnwick/rig}

die() {
  echo "rig: $*" >&2
  exit 1
}

# The modules the guest loads, in an order that satisfies their
# dependencies; the 8250 UART and devtmpfs are built into Debian's kernel.
GUEST_MODULES=(xhci_pci ftdi_sio 9p 9pnet_virtio virtio_pci)

# Debian's current kernel, unpacked once. Its version moves with point
# releases, so nothing here names it.
fetch_kernel() {
  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock 9
  if ! compgen -G "$cache/root/boot/vmlinuz-*" >/dev/null; then
    local debs
    debs=$(mktemp -d "$cache/debs.XXXXXX")
    local image
    depends() { apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/ {print $2; exit}'; }
    image=$(depends)
    # Package lists are not kept on every machine.
    [ -n "$image" ] || { apt-get update -qq && image=$(depends); }
    [ -n "$image" ] || die "apt knows no linux-image-amd64 (apt-get update?)"
    (cd "$debs" && apt-get download -qq "$image" 2>&1 | grep -v '^W: Download is performed unsandboxed' >&2 || true)
    compgen -G "$debs/*.deb" >/dev/null || die "apt-get download $image fetched nothing"
    rm -rf "$cache/root.new"
    dpkg -x "$debs"/*.deb "$cache/root.new"
    local version
    version=$(basename "$cache"/root.new/lib/modules/*)
    depmod -b "$cache/root.new" "$version"
    rm -rf "$cache/root" "$debs"
    mv "$cache/root.new" "$cache/root"
  fi
  exec 9>&-
}

# Copies `file` into dir, once, under its own name.
stage_file() {
  local file=$1 dir=$2
  [ -e "$dir/$(basename "$file")" ] || cp -L "$file" "$dir/"
}

# The program and every shared library it loads.
stage_program() {
  local program=$1 stage=$2 into=${3:-bin}
  mkdir -p "$stage/$into"
  stage_file "$program" "$stage/$into"
  local lib
  for lib in $(ldd "$program" | awk '/=> \// {print $3} $1 ~ /^\// {print $1}'); do
    stage_file "$lib" "$stage/lib"
  done
}

image() {
  local out=$1
  shift
  fetch_kernel
  local root=$cache/root
  local version
  version=$(basename "$root"/lib/modules/*)
  rm -rf "$out"
  mkdir -p "$out/initramfs"/{bin,dev,proc,sys,tmp,rig,out,lib/modules} "$out/stage"/{bin,lib,fonts}
  cp "$root/boot/vmlinuz-$version" "$out/vmlinuz"

  local ir=$out/initramfs
  cp /bin/busybox "$ir/bin/busybox"
  file -L "$ir/bin/busybox" | grep -q 'statically linked' || die "/bin/busybox is not the static one (busybox-static)"
  : >"$ir/modules"
  local m path
  for m in "${GUEST_MODULES[@]}"; do
    for path in $(modprobe -d "$root" -S "$version" --show-depends "$m" | awk '$1 == "insmod" {print $2}'); do
      grep -qxF "$(basename "$path")" "$ir/modules" && continue
      cp "$path" "$ir/lib/modules/"
      basename "$path" >>"$ir/modules"
    done
  done
  cp "$here/guest_init.sh" "$ir/init"
  chmod 755 "$ir/init" "$ir/bin/busybox"
  (cd "$ir" && find . | cpio -o -H newc --quiet | gzip -1) >"$out/initramfs.gz"
  rm -rf "$ir"

  local stage=$out/stage program
  for program in "$@"; do stage_program "$program" "$stage"; done
  # What a Qt program needs beyond its libraries: the offscreen platform,
  # fonts to lay its text out with, and iconv's GBK converter.
  local qtcore
  qtcore=$(ldd "$@" 2>/dev/null | awk '/libQt6Core/ {print $3; exit}')
  if [ -n "$qtcore" ]; then
    stage_program "$(dirname "$qtcore")/qt6/plugins/platforms/libqoffscreen.so" "$stage" plugins/platforms
    cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$stage/fonts/"
    printf '<?xml version="1.0"?>\n<fontconfig><dir>/rig/fonts</dir><cachedir>/tmp/fontconfig</cachedir></fontconfig>\n' \
      >"$stage/fonts.conf"
  fi
  local gconv
  gconv=$(dirname "$(ldd /bin/sh | awk '/libc.so/ {print $3}')")/gconv
  mkdir -p "$stage/gconv"
  cp "$gconv/GBK.so" "$gconv/gconv-modules" "$stage/gconv/"
  [ -d "$gconv/gconv-modules.d" ] && cp -r "$gconv/gconv-modules.d" "$stage/gconv/"
  echo "rig: kernel $version, initramfs $(du -sh "$out/initramfs.gz" | cut -f1), staged $(du -sh "$stage" | cut -f1)"
}

# -- run ---------------------------------------------------------------------

pids=()
run_dir=""
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${RIG_KEEP:-}" ] && [ -n "$run_dir" ]; then
    mkdir -p "$RIG_KEEP" && cp -r "$run_dir/out/." "$RIG_KEEP/"
  fi
  [ -n "$run_dir" ] && rm -rf "$run_dir"
}

# Starts tarnwick-sim on a socket in the background; waits until it listens.
start_sim() {
  local name=$1 options=$2
  local sock=$run_dir/$name.sock
  # shellcheck disable=SC2086  # the options are words
  "$RIG_SIM" --socket "$sock" $options >"$run_dir/$name.port" 2>"$run_dir/out/sim-$name.log" &
  pids+=($!)
  local i
  for i in $(seq 100); do
    grep -q '^PORT ' "$run_dir/$name.port" 2>/dev/null && return 0
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  cat "$run_dir/out/sim-$name.log" >&2
  die "tarnwick-sim did not start on $sock"
}

# One QMP command, on a connection of its own; what QEMU says goes to the
# log. With `event`, waits until QEMU reports it too: device_del returns
# before the device is gone, and a device_add on its heels finds the
# chardev still taken.
qmp() {
  local command=$1 event=${2:-}
  coproc QMP { exec socat - "UNIX-CONNECT:$run_dir/qmp" 2>>"$run_dir/out/qmp.log"; }
  local pid=$QMP_PID in=${QMP[0]} out=${QMP[1]}
  printf '{"execute":"qmp_capabilities"}\n%s\n' "$command" >&"$out"
  local line returns=0 seen="" failed=""
  while IFS= read -r -t 5 line <&"$in"; do
    printf '%s\n' "$line" >>"$run_dir/out/qmp.log"
    case $line in
      *'"return"'*) returns=$((returns + 1)) ;;
      *'"error"'*) failed=1 ;;
    esac
    [ -n "$event" ] && [[ $line == *"\"event\": \"$event\""* ]] && seen=1
    [ -n "$failed" ] && break
    [ "$returns" -ge 2 ] && { [ -z "$event" ] || [ -n "$seen" ]; } && break
  done
  exec {out}>&- {in}<&-
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -n "$failed" ] || [ "$returns" -lt 2 ] || { [ -n "$event" ] && [ -z "$seen" ]; }; then
    echo "rig: QMP did not take $command" >&2
    tail -n 1 "$run_dir/out/qmp.log" >&2
  fi
}

# The adapter as QEMU's device_add takes it: always on the same USB port,
# so its path stays the same; the serial number tells one from another.
usb_device() {
  printf '"driver":"usb-serial","bus":"xhci.0","chardev":"u1","id":"ftdi","port":"1","serial":"%s"' "$1"
}

run() {
  local out=$1 seconds=$2 command=$3
  [ -f "$out/vmlinuz" ] || die "no image in $out (rig.sh image first)"
  : "${RIG_SIM:?RIG_SIM names tarnwick-sim}"
  trap cleanup EXIT
  # Stopped from outside (ctest's time-out): the cleanup still ends QEMU.
  trap 'exit 143' TERM
  trap 'exit 130' INT
  run_dir=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-rig-XXXXXX")
  mkdir "$run_dir/out"
  printf '%s\n' "$command" >"$run_dir/out/job"

  start_sim usb "${RIG_SIM_USB:---model QM-31D}"
  start_sim uart "${RIG_SIM_UART:---model QM-31D}"

  mkfifo "$run_dir/console"
  local started=$SECONDS
  # -accel tcg always: a /dev/kvm that is there but broken hangs a KVM start.
  qemu-system-x86_64 -accel tcg -machine pc -m 1024 -smp 1 -nodefaults -no-reboot -display none \
    -kernel "$out/vmlinuz" -initrd "$out/initramfs.gz" \
    -append "console=ttyS0 quiet loglevel=1 panic=-1 rdinit=/init" \
    -serial stdio \
    -chardev "socket,id=s1,path=$run_dir/uart.sock" -device isa-serial,chardev=s1 \
    -chardev "socket,id=u1,path=$run_dir/usb.sock" -device qemu-xhci,id=xhci \
    -device "usb-serial,bus=xhci.0,chardev=u1,id=ftdi,port=1,serial=RIG0001" \
    -virtfs "local,path=$out/stage,mount_tag=rig,security_model=none,readonly=on" \
    -virtfs "local,path=$run_dir/out,mount_tag=out,security_model=none" \
    -qmp "unix:$run_dir/qmp,server=on,wait=off" \
    </dev/null >"$run_dir/console" 2>"$run_dir/out/qemu.log" &
  pids+=($!)
  local qemu=$!
  # The bound on the whole run; its sleep ends with it, so nothing is left
  # holding this script's output open.
  (
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep "$seconds" >/dev/null 2>&1 &
    nap=$!
    wait "$nap"
    kill "$qemu" 2>/dev/null && echo "rig: stopped QEMU after $seconds s" >&2
  ) &
  pids+=($!)

  local status="" line
  while IFS= read -r line; do
    line=${line%$'\r'}
    printf '%s\n' "$line"
    case $line in
      "@@rig unplug") qmp '{"execute":"device_del","arguments":{"id":"ftdi"}}' DEVICE_DELETED ;;
      "@@rig replug") qmp "{\"execute\":\"device_add\",\"arguments\":{$(usb_device RIG0001)}}" ;;
      "@@rig replug-other") qmp "{\"execute\":\"device_add\",\"arguments\":{$(usb_device RIG0002)}}" ;;
      "@@rig exit "*) status=${line#@@rig exit } ;;
    esac
  done <"$run_dir/console"
  wait "$qemu" || true
  echo "rig: guest ran $((SECONDS - started)) s" >&2
  if [ -z "$status" ]; then
    cat "$run_dir/out/qemu.log" >&2
    die "the guest ended without a result"
  fi
  return "$status"
}

case ${1:-} in
  image) shift && image "$@" ;;
  run) shift && run "$@" ;;
  *) die "usage: rig.sh image OUT PROGRAM... | rig.sh run OUT SECONDS COMMAND" ;;
esac
