// The network interfaces as devices of the device I/O layer, opened by their MS-DOS device names
// ("\\.\NAME"), answering IOCTL_NDIS_QUERY_GLOBAL_STATS from sysfs at each request.
#pragma once

namespace lanwatch {

// Registers the device provider once per process.
void EnsureNdisDevices();

}  // namespace lanwatch
