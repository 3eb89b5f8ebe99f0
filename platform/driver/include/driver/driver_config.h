// The simulated driver's configuration: the device names it answers and its adapters. The file
// format (README, "Simulated filter driver") is line based and parsed strictly: the first fault
// stops the parse with a message naming its line.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver_api.h"
#include "driver/ndis_wlan.h"
#include "driverif/little_endian.h"

namespace driver {

// A device name and the namespace it is reachable in ("\\.\NAME" or "\\.\Globals\NAME").
struct DeviceConfig {
    std::u16string name;
    bool global = false;
    bool operator==(const DeviceConfig&) const = default;
};

enum class AdapterBackend {
    Simulated,  // frames written go to a test hook; received frames come from one
    Bridge,     // frames go to and come from a Linux interface through an AF_PACKET socket
};

// An access point within the radio's reach: what its beacons and probe responses carry.
struct AccessPointConfig {
    MacAddress bssid{};
    Bytes ssid;           // 1 to 32 bytes (the configured text in Windows-1252)
    uint8_t channel = 6;  // 1 to 14 (2.4 GHz) or 32 to 177 (5 GHz)
    int32_t rssi = -50;   // dBm
    bool privacy = false;
    // The network key a station must present (passphrase or key text, 1 to 64 bytes of
    // Windows-1252); empty: any key joins.
    Bytes key;
    bool infrastructure = true;  // false: an independent (ad hoc) network
    Bytes rates;                 // up to 16 rate bytes; empty: the band's usual set
    bool wmm = false;            // announces WMM (a generated WMM information element)
    bool ht = false;             // does 802.11n (a generated HT capabilities element)
    // Information elements after the generated SSID, rates, channel, HT and WMM elements.
    Bytes elements;
    bool operator==(const AccessPointConfig&) const = default;
};

// The simulated radio of a wireless adapter.
struct RadioConfig {
    // The maker's driver identification answers this PCI vendor identifier; none: a foreign driver,
    // which answers neither that OID nor the maker's scan OID.
    std::optional<uint16_t> driverId;
    // Whether the maker's OID for the announced Simple Configuration elements is supported.
    bool announcedIes = false;
    // The pairs OID_802_11_CAPABILITY lists; none: that OID is not answered and every
    // authentication mode and encryption status is accepted.
    std::optional<std::vector<AuthEncryption>> capabilities;
    // The bands the radio works in (OID_802_11_NETWORK_TYPES_SUPPORTED) and whether it does
    // 802.11n (the maker's private OID 0xFF210011).
    bool band24 = true;
    bool band5 = true;
    bool ht = false;
    // Whether the radio does WMM (the maker's driver answers its QoS OID only then).
    bool wmm = false;
    int32_t noiseFloor = -95;  // dBm
    // The country whose regulation applies (two upper-case letters); empty: none is set, every
    // channel is used and the regulatory OID is not answered.
    std::string country;
    // Frames longer than this many bytes are sent after an RTS/CTS exchange; 2347 and above: never.
    uint32_t rtsThreshold = 2347;
    std::vector<AccessPointConfig> accessPoints;
    // The native wireless service's automatic configuration of this adapter's interface.
    bool autoConfig = true;
    bool operator==(const RadioConfig&) const = default;
};

// The capability pairs of a radio whose configuration names none.
KRL_DRIVER_API std::vector<AuthEncryption> DefaultCapabilities();

struct AdapterConfig {
    std::u16string name;  // the adapter's GUID in braces, as the enumeration reports it
    std::u16string description;
    std::u16string symbolicName;  // default "\DEVICE\" followed by the name
    std::array<uint8_t, 6> mac{};
    uint16_t ndisVersion = 0x0501;
    bool wireless = true;
    AdapterBackend backend = AdapterBackend::Simulated;
    std::string interfaceName;  // Bridge: the Linux interface
    std::string netns;          // Bridge: the network namespace of the interface, empty for our own
    std::map<uint32_t, Bytes>
        oids;           // answers of the OID table; they take precedence over the radio's
    RadioConfig radio;  // wireless adapters only
    bool operator==(const AdapterConfig&) const = default;
};

struct DriverConfig {
    std::vector<DeviceConfig> devices;  // "GAVEX" in the local namespace when the file names none
    std::vector<AdapterConfig> adapters;
};

// Parses configuration text; null with `error` set ("line 4: ...") on the first fault.
KRL_DRIVER_API std::optional<DriverConfig> ParseDriverConfig(std::string_view text,
                                                             std::string& error);
// Reads and parses a configuration file; errors begin with the path.
KRL_DRIVER_API std::optional<DriverConfig> LoadDriverConfig(const std::string& path,
                                                            std::string& error);

}  // namespace driver
