#!/usr/bin/env bash
# Captures the fixture files of this folder from hostapd serving its WFADevice over UPnP (as
# root), in a pair of network namespaces of its own joined by a veth pair:
#   hostapd_ssdp_answer.txt     its answer to an M-SEARCH for the WFADevice type
#   hostapd_description.xml     the device description at its LOCATION
#   hostapd_scpd.xml            the WSC service's SCPD
#   hostapd_get_device_info.xml the answer to GetDeviceInfo (an M1, base64 wrapped across lines)
#   hostapd_fault.xml           the fault answering a PutMessage without its argument (600)
#   hostapd_notify.xml          the body of the first NOTIFY a new subscription receives
# Usage: bash capture.sh [output folder] (default: this folder).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
# shellcheck source=../../../../scripts/lib/peer_network.sh
source "$here/../../../../scripts/lib/peer_network.sh"
peer_begin
tag=krlup$$
ap_if=v$tag-a sta_if=v$tag-s
peer_namespace ap_ns
peer_namespace sta_ns
peer_veth "$ap_if" "$ap_ns" "$sta_if" "$sta_ns"
peer_in "$ap_ns" ip addr add 10.118.0.1/24 dev "$ap_if"
peer_in "$sta_ns" ip addr add 10.118.0.2/24 dev "$sta_if"
peer_in "$ap_ns" ip route add 239.0.0.0/8 dev "$ap_if"
peer_in "$sta_ns" ip route add 239.0.0.0/8 dev "$sta_if"

peer_hostapd_conf "$peer_scratch/hostapd.conf" "$ap_if" KrlPeerNet peer-Passphrase-7391 \
    "ap_pin=12345670" "uuid=87654321-9abc-def0-1234-56789abcdef0" "device_name=PeerAp" \
    "manufacturer=PeerMaker" "model_name=WiredAp" "model_number=1" "serial_number=1" \
    "device_type=6-0050F204-1" "config_methods=label display push_button keypad" \
    "upnp_iface=$ap_if" "friendly_name=PeerAp UPnP"
peer_hostapd_start "$ap_ns" "$ap_if" "$peer_scratch/hostapd.conf"

service=urn:schemas-wifialliance-org:service:WFAWLANConfig:1
base=http://10.118.0.1:49152
# The body of an HTTP answer (curl -i output): what follows the first empty line.
body() { awk 'found { print } /^\r?$/ { found = 1 }'; }
soap() {  # soap ACTION [ARGUMENTS]
    printf '<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body><u:%s xmlns:u="%s">%s</u:%s></s:Body></s:Envelope>' \
        "$1" "$service" "${2:-}" "$1" |
        peer_in "$sta_ns" curl -si -X POST -H 'Content-Type: text/xml; charset="utf-8"' \
            -H "SOAPACTION: \"$service#$1\"" --data-binary @- "$base/wps_control" | body
}

peer_in "$sta_ns" python3 - "$out/hostapd_ssdp_answer.txt" <<'PY'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton('10.118.0.2'))
s.bind(('10.118.0.2', 0))
s.settimeout(3)
target = 'urn:schemas-wifialliance-org:device:WFADevice:1'
s.sendto(('M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: "ssdp:discover"\r\n'
          'MX: 1\r\nST: %s\r\n\r\n' % target).encode(), ('239.255.255.250', 1900))
while True:
    answer = s.recv(4096)
    if ('ST: %s\r\n' % target).encode() in answer:
        open(sys.argv[1], 'wb').write(answer)
        break
PY
peer_in "$sta_ns" curl -si "$base/wps_device.xml" | body >"$out/hostapd_description.xml"
peer_in "$sta_ns" curl -si "$base/wps_scpd.xml" | body >"$out/hostapd_scpd.xml"
soap GetDeviceInfo >"$out/hostapd_get_device_info.xml"
soap PutMessage >"$out/hostapd_fault.xml"

peer_in "$sta_ns" python3 - "$out/hostapd_notify.xml" <<'PY'
import socket, sys
listener = socket.socket()
listener.bind(('10.118.0.2', 0))
listener.listen(1)
listener.settimeout(5)
port = listener.getsockname()[1]
subscribe = socket.create_connection(('10.118.0.1', 49152))
subscribe.sendall(('SUBSCRIBE /wps_event HTTP/1.1\r\nHOST: 10.118.0.1:49152\r\n'
                   'CALLBACK: <http://10.118.0.2:%d/>\r\nNT: upnp:event\r\n'
                   'TIMEOUT: Second-1800\r\n\r\n' % port).encode())
subscribe.recv(4096)
connection, _ = listener.accept()
connection.settimeout(5)
data = b''
while b'</e:propertyset>' not in data:
    data += connection.recv(65536)
connection.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n')
open(sys.argv[1], 'wb').write(data.split(b'\r\n\r\n', 1)[1])
PY
echo "captured into $out"
