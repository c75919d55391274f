#!/usr/bin/env bash
# Runs a Windows test program under Wine:  wine_run.sh PREFIX DLL_DIRS PROGRAM [ARGS...]
# PREFIX is made on first use (one wineboot, under a lock, so parallel tests
# share it); DLL_DIRS (';'-separated) are where the program's DLLs are.
set -euo pipefail
prefix=$1 dlls=$2
shift 2
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
# The server's socket directory stays behind after it, in $TMPDIR: kept
# beside the prefix instead, so a test run leaves nothing in its own.
export TMPDIR=$prefix-tmp
mkdir -p "$TMPDIR"
# Each Linux directory as Wine sees it (Z: is /).
winepath=""
IFS=';' read -ra dirs <<<"$dlls"
for d in "${dirs[@]}"; do winepath+="${winepath:+;}Z:${d//\//\\}"; done
export WINEPATH=$winepath
{
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
} 9>"$prefix.lock"
exec wine "$@"
