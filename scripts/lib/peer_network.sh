# Shell helpers for scripts that run hostapd and wpa_supplicant as real peers (sourced by
# examples/join_by_pin.sh and pairapi/tests/fixtures/capture.sh): network namespaces held by a
# sleeping child (entered by its pid, so they work as root and inside `unshare -rn`), veth pairs,
# hostapd started and stopped by pid, and one clean-up on exit. Names carry the script's pid where
# they leave the script's own namespace.

peer_pids=()     # programs started by peer_spawn, stopped by peer_stop
peer_holders=()  # the children holding the namespaces made by peer_namespace
peer_scratch=""
peer_hostapd_iface=""

# Makes the scratch folder $peer_scratch and removes it, and everything started, on exit
# (KEEP_WORK=1 keeps the folder).
peer_begin() {
    peer_scratch=$(mktemp -d "${TMPDIR:-/tmp}/krl-peer.XXXXXX")
    trap peer_cleanup EXIT
}

# peer_namespace VAR: a fresh network namespace; the pid that holds it goes into VAR.
peer_namespace() {
    unshare -n sleep infinity &
    local pid=$! own
    peer_holders+=("$pid")
    own=$(readlink /proc/self/ns/net)
    # The child is in the new namespace once its namespace link differs from ours.
    for _ in $(seq 100); do
        [[ $(readlink "/proc/$pid/ns/net" 2>/dev/null) != "$own" ]] && break
        sleep 0.01
    done
    printf -v "$1" %s "$pid"
}

# peer_in NS COMMAND...: runs the command in the namespace NS (a holder's pid; "" is this one).
peer_in() {
    local ns=$1
    shift
    if [[ -n $ns ]]; then nsenter -t "$ns" -n "$@"; else "$@"; fi
}

# peer_veth IF_A NS_A IF_B NS_B [MAC_A MAC_B]: a veth pair, each end moved into its namespace
# ("" keeps it here), given its address (if any) and set up.
peer_veth() {
    ip link add "$1" type veth peer name "$3"
    if [[ -n $2 ]]; then ip link set "$1" netns "$2"; fi
    if [[ -n $4 ]]; then ip link set "$3" netns "$4"; fi
    if [[ -n ${5:-} ]]; then peer_in "$2" ip link set "$1" address "$5"; fi
    if [[ -n ${6:-} ]]; then peer_in "$4" ip link set "$3" address "$6"; fi
    peer_in "$2" ip link set "$1" up
    peer_in "$4" ip link set "$3" up
}

# peer_hostapd_conf FILE IFACE SSID PASSPHRASE [LINE...]: hostapd as a wired authenticator with
# the registration protocol's registrar, a configured WPA2 network (without WPA settings it stops
# after M7) and its control socket in the scratch folder; the lines (uuid, device fields, ap_pin)
# are added. Write a fresh file for each run: hostapd rewrites it once a registrar configures it.
peer_hostapd_conf() {
    local file=$1 iface=$2 ssid=$3 passphrase=$4
    shift 4
    cat >"$file" <<CONF
interface=$iface
driver=wired
ctrl_interface=$peer_scratch/hostapd-ctrl
ieee8021x=1
eapol_version=2
use_pae_group_addr=1
eap_server=1
ssid=$ssid
wpa=2
wpa_key_mgmt=WPA-PSK
wpa_pairwise=CCMP
wpa_passphrase=$passphrase
wps_state=2
CONF
    printf '%s\n' "$@" >>"$file"
}

# peer_spawn NS LOG COMMAND...: starts the command in the background in namespace NS, its output
# in LOG; stopped by peer_stop.
peer_spawn() {
    local ns=$1 log=$2
    shift 2
    # A plain command, not a function: $! is then the program itself (nsenter -n execs it).
    if [[ -n $ns ]]; then
        nsenter -t "$ns" -n "$@" >"$log" 2>&1 &
    else
        "$@" >"$log" 2>&1 &
    fi
    peer_pids+=($!)
}

# peer_hostapd_start NS IFACE CONF: hostapd -dd on IFACE in namespace NS, its log in the scratch
# folder; returns once it answers on its control socket, or fails with its log on stderr.
peer_hostapd_start() {
    peer_hostapd_iface=$2
    peer_spawn "$1" "$peer_scratch/hostapd.log" hostapd -dd "$3"
    peer_wait_for 10 sh -c "hostapd_cli -p '$peer_scratch/hostapd-ctrl' -i '$2' ping 2>/dev/null | grep -q PONG" && return 0
    echo "hostapd did not start:" >&2
    cat "$peer_scratch/hostapd.log" >&2
    return 1
}

# peer_hostapd_cli COMMAND...: a control command to the running hostapd.
peer_hostapd_cli() {
    hostapd_cli -p "$peer_scratch/hostapd-ctrl" -i "$peer_hostapd_iface" "$@"
}

# peer_wait_for SECONDS COMMAND...: true once the command succeeds, false after SECONDS.
peer_wait_for() {
    local limit=$1
    shift
    for _ in $(seq $((limit * 20))); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# Stops every program started and every namespace made so far, by pid. A killed process's wait
# status is non-zero: nothing here may stop the clean-up half way.
peer_stop() {
    local pid
    for pid in "${peer_pids[@]}" "${peer_holders[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    peer_pids=() peer_holders=()
    if [[ -n $peer_scratch ]]; then rm -rf "$peer_scratch/hostapd-ctrl"; fi
}

peer_cleanup() {
    peer_stop
    [[ -z $peer_scratch ]] && return
    if [[ -n ${KEEP_WORK:-} ]]; then echo "kept $peer_scratch"; else rm -rf "$peer_scratch"; fi
}
