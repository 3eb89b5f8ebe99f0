#!/usr/bin/env bash
# run_radiomgr.sh [BUILD_DIR] [--xvfb] [--screenshot FILE] [-- RADIOMGR_ARGUMENTS...]: runs the
# wireless utility on the simulated driver.
#
# A scratch folder holds the registry and the driver's configuration: one wireless adapter whose
# radio has two access points in reach ("KrlDemoNet", WPA2-PSK, and "KrlCafe", open). The script
# registers the servers the utility uses (the wired-LAN monitoring's WMI classes) and starts
# radiomgr on the user's display, until the user ends it. Without a display (or with --xvfb) it
# starts an X server of its own (Xvfb -displayfd, so no display number is fixed), waits for the
# utility's main window, saves a screenshot (default ./radiomgr.png) and stops the utility and
# the server by their pids. The scratch folder goes when the script ends.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
usage() {
    echo "usage: run_radiomgr.sh [BUILD_DIR] [--xvfb] [--screenshot FILE] [-- ARGUMENTS...]" >&2
    exit 2
}
build=$here/../build/plain
xvfb=0
screenshot=$PWD/radiomgr.png
arguments=()
while [[ $# -gt 0 ]]; do
    case $1 in
        --xvfb) xvfb=1 ;;
        --screenshot) [[ $# -ge 2 ]] || usage; screenshot=$2; shift ;;
        --) shift; arguments=("$@"); break ;;
        --*) usage ;;
        *) build=$1 ;;
    esac
    shift
done
program=$build/radiomgr/radiomgr
[[ -x $program ]] || { echo "run_radiomgr.sh: build the tree first ($build)" >&2; exit 2; }
build=$(cd "$build" && pwd)
program=$build/radiomgr/radiomgr

scratch=$(mktemp -d "${TMPDIR:-/tmp}/krl-radiomgr.$$.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

export KRL_REGISTRY_DB=$scratch/registry.db
export KRL_DRIVER_CONFIG=$scratch/driver.conf
export KRL_DRIVER_LIBRARY=$build/platform/driver/libsimdriver.so
cat >"$KRL_DRIVER_CONFIG" <<'CONF'
adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}
description Wireless LAN Card
mac 02:4b:52:00:00:02
driver_id 0x17EC
ht yes
access_point 02:4b:52:00:00:01
  ssid KrlDemoNet
  channel 6
  rssi -48
  mode wpa2psk/aes
  key demo-Passphrase-4711
access_point 02:4b:52:00:00:03
  ssid KrlCafe
  channel 11
  rssi -71
CONF

# Installing the servers the utility reaches through COM.
for server in "$build/platform/lanwatch/liblanwatch.so"; do
    python3 -c 'import ctypes, sys; sys.exit(ctypes.CDLL(sys.argv[1]).DllRegisterServer() & 0xFFFFFFFF != 0)' \
        "$server"
done

display_works() {
    [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1
}

if [[ $xvfb == 0 ]] && display_works; then
    echo "run_radiomgr.sh: radiomgr on $DISPLAY (the registry and driver in $scratch)"
    "$program" "${arguments[@]}"
    exit $?
fi

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "run_radiomgr.sh: $tool is missing" >&2; exit 3; }
done
# The utility's per-user files (named events, window directory, trace) stay in the scratch folder.
export XDG_RUNTIME_DIR=$scratch/run XDG_STATE_HOME=$scratch/state
mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME"

# Xvfb writes the display it chose to descriptor 3 when it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [[ -s $scratch/display ]] && break
    sleep 0.1
done
[[ -s $scratch/display ]] || { echo "run_radiomgr.sh: Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 3; }
export DISPLAY=:$(tr -d '\n' <"$scratch/display")

"$program" "${arguments[@]}" >"$scratch/radiomgr.log" 2>&1 &
pids=("$!" "${pids[@]}")
if ! timeout 20 xdotool search --sync --onlyvisible --name "Wireless LAN Utility" >/dev/null; then
    echo "run_radiomgr.sh: the utility's window did not appear; its output:" >&2
    cat "$scratch/radiomgr.log" >&2
    exit 1
fi
# The sheet refreshes its page every 2 seconds: the picture is taken after the first refresh.
sleep 3
import -window root "$screenshot"
echo "run_radiomgr.sh: radiomgr ran on the simulated driver under Xvfb ($DISPLAY); screenshot: $screenshot"
