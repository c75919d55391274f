#!/bin/busybox sh
# The rig's guest: loads the drivers, mounts the programs and the run's
# folder over 9p, runs the job and powers off. Its last console line is
# "@@rig exit STATUS".
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
for m in $(cat /modules); do insmod "/lib/modules/$m" || echo "rig: insmod $m failed"; done
mount -t 9p -o trans=virtio,version=9p2000.L,ro rig /rig
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 out /out
mkdir -p /lib64 && ln -s /rig/lib/ld-linux-x86-64.so.2 /lib64/ld-linux-x86-64.so.2

# The adapter enumerates a moment after its driver loads.
i=0
while [ ! -e /dev/ttyUSB0 ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
[ -e /dev/ttyUSB0 ] || echo "rig: no /dev/ttyUSB0"

export LD_LIBRARY_PATH=/rig/lib PATH=/rig/bin:/bin HOME=/tmp/home TMPDIR=/tmp XDG_RUNTIME_DIR=/tmp/runtime
export QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH=/rig/plugins FONTCONFIG_FILE=/rig/fonts.conf GCONV_PATH=/rig/gconv
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
cd /tmp
sh /out/job </dev/null
echo "@@rig exit $?"
poweroff -f
