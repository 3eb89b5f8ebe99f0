// The Linux network interfaces of the process's namespace as network devices: their instance
// identifiers and MS-DOS device names, and their medium and carrier as the interface ioctls and
// ethtool answer for the namespace (sysfs shows the namespace it was mounted in; it is asked
// only whether an interface is wireless).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lanwatch {

struct NetInterface {
    unsigned index = 0;  // the interface index, the device instance
    std::string name;
    std::u16string instanceId;
    std::u16string dosName;
    bool ethernet = false;  // an Ethernet-type link
    bool wireless = false;
    bool up = false;
    bool carrier = false;
};

std::vector<NetInterface> ListInterfaces();
std::optional<NetInterface> FindInterface(unsigned index);
// The interface whose MS-DOS device name is `dosName`, compared without regard to case.
std::optional<NetInterface> FindByDosName(std::u16string_view dosName);
// Upper-cased ASCII letters.
std::u16string UpperCase(std::u16string_view text);

}  // namespace lanwatch
