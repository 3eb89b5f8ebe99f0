#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target (<module>/.../fuzz/seeds/<target>/) from real captures.

make-fuzz-seeds.py FRAMES [VERSION_OBJECT]

FRAMES is the frames folder of pairapi/tests/fixtures/capture.sh (run1/: what hostapd sent as an
enrollee with its access-point PIN, run2/: what it sent as registrar); the fixtures of
pairapi/tests/fixtures, examples/join_by_pin.sh's driver configuration and pairapi's registration
script are read from the tree. VERSION_OBJECT is an object file with a version record (a build's
*_version_record.cpp.o, debug sections stripped). Each target gets the inputs its harness expects,
made from those bytes; old seeds are replaced. The JPEG decoder's seeds are small pictures that
cjpeg (libjpeg-turbo-progs) encodes: baseline, progressive and greyscale.
"""
import glob
import os
import re
import shutil
import struct
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(TOP, "pairapi/tests/fixtures")
sys.dont_write_bytecode = True  # nothing written into the fixtures folder
sys.path.insert(0, FIXTURES)
from eapol_capture import message_type  # noqa: E402  (the capture's own reader of the type)
STATION_MAC = bytes.fromhex("024b52000002")
ADAPTER = "{6B29FC40-CA47-1067-B31D-00DD010662DA}"


def frames_of(folder):
    return [open(p, "rb").read() for p in sorted(glob.glob(os.path.join(folder, "*.eapol")))]


def body_of(frame):
    """The WSC message body of an EAP-WSC frame (14-byte Ethernet, 4 EAPOL, 14 EAP-WSC headers)."""
    return frame[32:] if len(frame) > 32 and frame[22] == 254 else b""


def sequence(frames):
    return b"".join(struct.pack(">H", len(f)) + f for f in frames)


def message(kind, data):
    """A driver channel message: type, data length, data offset 12 (little-endian), data."""
    return struct.pack("<III", kind, len(data), 12) + data


def bss_record(bssid, ssid, channel_khz, elements):
    fixed_ies = bytes(12)
    ies = fixed_ies + elements
    record = bssid + bytes(2) + struct.pack("<I", len(ssid)) + ssid.ljust(32, b"\0")
    record += struct.pack("<IiI", 1, -50, 3)  # privacy, RSSI, 2.4 GHz OFDM
    record += struct.pack("<8I", 32, 100, 0, channel_khz, 0, 0, 0, 0)
    record += struct.pack("<I", 1) + bytes([0x82, 0x84, 0x8B, 0x96]).ljust(16, b"\0")
    record += struct.pack("<I", len(ies)) + ies
    return struct.pack("<I", 4 + len(record)) + record


def write(folder, seeds):
    folder = os.path.join(TOP, folder)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def main():
    run1 = frames_of(os.path.join(sys.argv[1], "run1"))
    run2 = frames_of(os.path.join(sys.argv[1], "run2"))
    frames = {"ap-enrollee-%02d" % i: f for i, f in enumerate(run1, 1)}
    frames.update({"ap-registrar-%02d" % i: f for i, f in enumerate(run2, 1)})
    bodies = {n: body_of(f) for n, f in frames.items() if body_of(f)}
    credential = open(os.path.join(FIXTURES, "credential.bin"), "rb").read()
    m1 = open(os.path.join(FIXTURES, "m1.bin"), "rb").read()
    by_type = {}
    for name, body in bodies.items():
        by_type.setdefault(message_type(body), {})[name] = body

    write("wscproto/fuzz/seeds/wscproto_frame", frames)
    write("wscproto/fuzz/seeds/wscproto_tlv", dict(bodies, credential=credential))
    codes = {"M1": 4, "M2": 5, "M2D": 6, "M3": 7, "M4": 8, "M5": 9, "M6": 10, "M7": 11, "M8": 12}
    for name, code in codes.items():
        # The harness's first byte asks for help with the keys; 0: the body as captured.
        found = by_type.get(code) or by_type.get(5)  # no M2D was captured: M2's attributes
        write("wscproto/fuzz/seeds/wscproto_validate_" + name,
              {n: b"\0" + b for n, b in found.items()})
    write("wscproto/fuzz/runs/seeds/wscproto_eap_connection", frames)
    write("wscproto/fuzz/runs/seeds/wscproto_enrollee_run",
          {"ap-registrar": sequence(run2), "ap-registrar-to-m2": sequence(run2[:3])})
    write("wscproto/fuzz/runs/seeds/wscproto_config_ap_run",
          {"ap-enrollee": sequence(run1), "ap-enrollee-to-m1": sequence(run1[:2])})
    write("wscproto/fuzz/runs/seeds/wscproto_ext_reg_upnp", ext_reg_seeds(m1))

    write("pairapi/fuzz/seeds/restore_from_blob", dict(bodies, credential=credential))
    write("pairapi/fuzz/seeds/credential_list", {"credential": credential})
    # The access point's Simple Configuration element, from the attributes of hostapd's M1 it
    # announces in beacons (version, state, UUID, device fields), behind hostapd's RSN element.
    announced = b"".join(m1[o:o + 4 + struct.unpack_from(">H", m1, o + 2)[0]]
                         for o in tlv_offsets(m1)
                         if struct.unpack_from(">H", m1, o)[0] in (0x104A, 0x1044, 0x1047, 0x1021,
                                                                 0x1023, 0x1024, 0x1042, 0x1054,
                                                                 0x1011, 0x1008))
    wps = bytes([0xDD, 4 + len(announced)]) + bytes.fromhex("0050F204") + announced
    rsn = bytes.fromhex("30140100000FAC040100000FAC040100000FAC020000")
    one = bss_record(run2[0][6:12], b"KrlFixtureNet", 2437000, rsn + wps)
    two = bss_record(run1[0][6:12], b"Open", 2412000, b"")
    write("pairapi/fuzz/seeds/bssid_list", {"two-aps": struct.pack("<I", 2) + one + two})

    conf = re.search(r"<<CONF\n(.*?)\nCONF", open(os.path.join(TOP, "examples/join_by_pin.sh")).read(),
                     re.S).group(1)
    conf = conf.replace("$station_mac", STATION_MAC.hex(":")).replace("$ap_mac", run2[0][6:12].hex(":"))
    conf = conf.replace("$ssid", "KrlFixtureNet").replace("$sc_ie", wps.hex().upper())
    write("platform/driver/fuzz/seeds/driver_config", {"join": conf.encode()})
    ssid = b"KrlFixtureNet"
    sets = bytes([1, 36]) + struct.pack("<I", len(ssid)) + ssid.ljust(32, b"\0")
    sets += bytes([0, 6]) + run2[0][6:12] + bytes([5, 0])
    write("platform/driver/fuzz/seeds/radio_oids", {"join": sets})
    diagnostic = struct.pack("<III", 0xFF000001, 2053, 0) + sets[2:38]
    write("platform/driver/fuzz/seeds/diagnostic_request",
          {"association_test": diagnostic,
           "message": struct.pack("<III", 0xFF000001, 2049, 14) + bytes(36)})

    name = ADAPTER.encode("utf-16-le")
    eapol = {n: message(0, f) for n, f in frames.items()}
    write("platform/driverif/fuzz/seeds/driver_messages",
          dict(eapol, pnp_added=message(1, name), event=message(1, struct.pack("<I", 1))))
    oid_query = struct.pack("<IIII", 0x0D010217, 0x1000, 16, 0)
    oid_set = struct.pack("<IIII", 0x0D010102, 36, 16, 0) + sets[2:38]
    write("platform/driverif/fuzz/seeds/driver_requests",
          {"adapter": name + b"\0\0", "oid_query": oid_query, "oid_set": oid_set,
           "ether_types": struct.pack("<I", 2) + struct.pack("<HH", 0x888E, 0x88C7)})
    write("drvlink/fuzz/seeds/drvlink_dispatch",
          dict({n: b"\0" + m for n, m in eapol.items()}, pnp=b"\1" + message(1, name)))
    rgs = open(os.path.join(TOP, "pairapi/src/krl_api.rgs"), encoding="utf-8").read()
    write("platform/com/fuzz/seeds/registration_script", {"krl_api": rgs.encode("utf-16-le")})
    pixels = bytes(v for y in range(16) for x in range(16) for v in (x * 16, y * 16, (x + y) * 8))
    ppm = b"P6 16 16 255\n" + pixels
    jpegs = {name: subprocess.run(["cjpeg"] + options, input=ppm, capture_output=True,
                                  check=True).stdout
             for name, options in {"baseline": [], "progressive": ["-progressive"],
                                   "grey": ["-grayscale"]}.items()}
    write("platform/vcl/fuzz/seeds/jpeg_image", jpegs)
    if len(sys.argv) > 2:
        write("platform/win32/fuzz/seeds/win32_file_version",
              {"version_record": open(sys.argv[2], "rb").read()})


def ext_reg_seeds(m1):
    """The external registrar's inputs: [kind][2-byte length][bytes] chunks, kind 0 a WLANEvent
    (event type 2, the enrollee's MAC text, the message), kind 1 an action's answer."""
    def chunk(kind, data):
        return bytes([kind]) + struct.pack(">H", len(data)) + data
    event = b"\x02" + STATION_MAC.hex(":").upper().encode() + m1
    return {"relayed-m1": chunk(0, event), "relayed-m1-twice": chunk(0, event) * 2,
            "answer-then-m1": chunk(1, m1) + chunk(0, event)}


def tlv_offsets(body):
    offset = 0
    while offset + 4 <= len(body):
        yield offset
        offset += 4 + struct.unpack_from(">H", body, offset + 2)[0]


if __name__ == "__main__":
    main()
