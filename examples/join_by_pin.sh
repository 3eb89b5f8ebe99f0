#!/usr/bin/env bash
# join_by_pin.sh [BUILD_DIR] [--pin | --push-button | --read-ap | --set-ap | --upnp]: joins
# hostapd's network through the setup API, or, as registrar with hostapd's access-point PIN, reads
# hostapd's settings (--read-ap) or gives it a new network (--set-ap, then shown by hostapd_cli
# get_config); --upnp does both through hostapd's UPnP device instead of the air: it lists the
# access points' devices, takes hostapd's UDN from the list, reads hostapd's settings, sets a new
# network and reads it back.
#
# It makes a private network namespace (with `unshare -rn`, so that it also works for a user
# without root where the kernel allows unprivileged user namespaces), a veth pair inside it and a
# second namespace for hostapd's end; hostapd runs there as the access point's registrar. The
# simulated driver's adapter is bridged to the other end and its radio announces hostapd's
# network. krl_join, the example setup application, then joins by PIN (or push button) and prints
# the engine's events and the received credential, and hands the credential to the native
# wireless profile store (wlanexport); the script then shows the network's profile in the native
# wireless service's store (key masked). Everything lives in the namespaces and a scratch folder,
# which go when the script ends.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
usage() {
    echo "usage: join_by_pin.sh [BUILD_DIR] [--pin|--push-button|--read-ap|--set-ap|--upnp]" >&2
    exit 2
}
build=$here/../build/plain mode=--pin
case $# in
    0) ;;
    1) if [[ $1 == --* ]]; then mode=$1; else build=$1; fi ;;
    2) build=$1 mode=$2 ;;
    *) usage ;;
esac
case $mode in
    --pin|--push-button|--read-ap|--set-ap|--upnp) ;;
    *) usage ;;
esac
[[ -x $build/examples/join_network/krl_join ]] || { echo "join_by_pin.sh: build the tree first ($build)" >&2; exit 2; }
build=$(cd "$build" && pwd)

# Run the rest inside a fresh user and network namespace of our own, by this file's full path.
if [[ ${KRL_JOIN_INSIDE:-} != 1 ]]; then
    if ! unshare -rn true 2>/dev/null; then
        echo "join_by_pin.sh: cannot make a user and network namespace (unshare -rn failed):" \
            "this kernel does not allow unprivileged user namespaces; run it as root" >&2
        exit 3
    fi
    exec env KRL_JOIN_INSIDE=1 unshare -rn bash "$here/join_by_pin.sh" "$build" "$mode"
fi

for program in hostapd hostapd_cli ip nsenter python3; do
    command -v "$program" >/dev/null || { echo "join_by_pin.sh: $program is missing" >&2; exit 3; }
done

# shellcheck source=../scripts/lib/peer_network.sh
source "$here/../scripts/lib/peer_network.sh"
peer_begin
scratch=$peer_scratch

ssid=KrlDemoNet
passphrase=demo-Passphrase-4711
pin=12345670
ap_mac=02:4b:52:00:00:01
station_mac=02:4b:52:00:00:02

# hostapd's namespace is a child of ours; the station's end stays here, bridged to the adapter.
ip link set lo up
peer_namespace ap_ns
peer_veth krl-sta "" krl-ap "$ap_ns" "" "$ap_mac"
# Over UPnP hostapd serves its device on IPv4, SSDP's multicast routed over the veth.
upnp_lines=()
if [[ $mode == --upnp ]]; then
    peer_in "" ip addr add 10.75.0.2/24 dev krl-sta
    peer_in "$ap_ns" ip addr add 10.75.0.1/24 dev krl-ap
    peer_in "" ip route add 239.0.0.0/8 dev krl-sta
    peer_in "$ap_ns" ip route add 239.0.0.0/8 dev krl-ap
    upnp_lines=("upnp_iface=krl-ap" "friendly_name=Demo AP UPnP")
    export KRL_UPNP_INTERFACE=krl-sta
fi
peer_hostapd_conf "$scratch/hostapd.conf" krl-ap "$ssid" "$passphrase" "${upnp_lines[@]}" \
    "ap_pin=$pin" \
    "uuid=4b524c00-0000-4000-8000-000000000001" \
    "device_name=Demo AP" \
    "manufacturer=Demo" \
    "model_name=Wired AP" \
    "model_number=1" \
    "serial_number=1" \
    "device_type=6-0050F204-1" \
    "config_methods=display push_button keypad"
peer_hostapd_start "$ap_ns" krl-ap "$scratch/hostapd.conf" || exit 3
ctl() { peer_hostapd_cli "$@"; }

# The radio announces hostapd's network: an active registrar for a PIN (password ID 0) or for
# the push button (4).
# As registrar, the client uses hostapd's access-point PIN and needs no active registrar.
case $mode in
    --push-button) ctl wps_pbc >/dev/null; password_id=0004 ;;
    --pin) ctl wps_pin any "$pin" >/dev/null; password_id=0000 ;;
    *) password_id=0000 ;;
esac
sc="104A0001101044000102104100010110120002${password_id}104700104B524C0000004000800000000000000001103C000101"
sc_ie=$(printf 'DD%02X0050F204%s' $(( ${#sc} / 2 + 4 )) "$sc")
cat > "$scratch/driver.conf" <<CONF
device ZUZORERI
adapter {6B29FC40-CA47-1067-B31D-00DD010662DA}
description Veltrix Wireless LAN
mac $station_mac
driver_id 0x17EC
backend bridge krl-sta
oid 0xFF00001D hex:EC17
oid 0x00010110 u32:0x0501
oid 0xFF240001 hex:00
access_point $ap_mac
  ssid $ssid
  channel 6
  privacy yes
  ie hex:30140100000FAC040100000FAC040100000FAC020000
  ie hex:$sc_ie
CONF

export KRL_REGISTRY_DB=$scratch/registry.db
export KRL_DRIVER_CONFIG=$scratch/driver.conf
export KRL_DRIVER_LIBRARY=$build/platform/driver/libsimdriver.so
export KRL_WLAN_STORE=$scratch/wlan
# Installing the setup API and the native wireless profile store (the setup API's server also
# registers itself when it is loaded), and over UPnP the control point.
servers=("$build/pairapi/libpairapi.so" "$build/exporters/wlanexport/libwlanexport.so")
[[ $mode == --upnp ]] && servers+=("$build/platform/upnp/libupnp.so")
for server in "${servers[@]}"; do
    python3 -c 'import ctypes, sys; sys.exit(ctypes.CDLL(sys.argv[1]).DllRegisterServer() & 0xFFFFFFFF != 0)' \
        "$server"
done

# The profile the store wrote for the adapter, its key masked.
show_profile() {
    local folder=$KRL_WLAN_STORE/Interfaces/{6B29FC40-CA47-1067-B31D-00DD010662DA}
    local file
    file=$folder/$(printf '%s' "$ssid" | od -An -tx1 | tr -d ' \n' | tr a-f A-F).xml
    [[ -f $file ]] || { echo "no profile for \"$ssid\" in the native wireless service's store" >&2; return 1; }
    echo "the native wireless service's store holds the profile \"$ssid\" ($file):"
    sed -E 's|<keyMaterial>[^<]*</keyMaterial>|<keyMaterial>********</keyMaterial>|' "$file"
}

# The client runs in the background and is waited for, so that a signal reaches the clean-up at
# once and the clean-up stops the client with everything else.
client() {
    "$build/examples/join_network/krl_join" "$@" --timeout 60 &
    peer_pids+=($!)
    wait $!
}
# hostapd applies new settings after the exchange: waits until it runs with SSID $1 (or fails
# after 5 s), then shows its SSID and state.
ssid_is() { ctl get_config | grep -q "^ssid=$1\$"; }
show_new_ssid() {
    peer_wait_for 5 ssid_is "$1" || echo "join_by_pin.sh: hostapd does not run with \"$1\"" >&2
    ctl get_config | grep -E '^(ssid|wps_state)='
    ssid_is "$1"
}

# hostapd's settings through its UPnP device, found by listing the devices: read, set, read back.
through_upnp() {
    local udn new_ssid=KrlDemoUpnp
    client --list-upnp >"$scratch/devices"
    cat "$scratch/devices"
    udn=$(sed -n 's/^upnp device \(uuid:[^ ]*\) "Demo AP UPnP"$/\1/p' "$scratch/devices")
    [[ -n $udn ]] || { echo "join_by_pin.sh: hostapd's UPnP device did not answer" >&2; return 1; }
    client --upnp "$udn" --read-ap "$pin"
    client --upnp "$udn" --set-ap "$pin" --ssid "$new_ssid" --key upnp-demo-Passphrase
    show_new_ssid "$new_ssid"
    client --upnp "$udn" --read-ap "$pin"
}
case $mode in
    --push-button) client --push-button --store wlan && show_profile ;;
    --upnp) through_upnp ;;
    --read-ap) client --read-ap "$pin" --store wlan && show_profile ;;
    --set-ap)
        client --set-ap "$pin" --ssid KrlDemoNew --key new-demo-Passphrase
        show_new_ssid KrlDemoNew ;;
    *) client --pin "$pin" --store wlan && show_profile ;;
esac
