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
#include "driver/little_endian.h"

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
    std::map<uint32_t, Bytes> oids;  // answers of the OID table
    bool operator==(const AdapterConfig&) const = default;
};

struct DriverConfig {
    std::vector<DeviceConfig> devices;  // "GAVEX" in the local namespace when the file names none
    std::vector<AdapterConfig> adapters;
};

// Parses configuration text; null with `error` set ("line 4: ...") on the first fault.
KRL_DRIVER_API std::optional<DriverConfig> ParseDriverConfig(std::string_view text, std::string& error);
// Reads and parses a configuration file; errors begin with the path.
KRL_DRIVER_API std::optional<DriverConfig> LoadDriverConfig(const std::string& path, std::string& error);

}  // namespace driver
