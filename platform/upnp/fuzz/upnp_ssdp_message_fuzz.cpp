// Feeds arbitrary datagrams to the SSDP reader, and the LOCATION it finds to the URL check.
#include <cstdint>
#include <string_view>

#include "device_url.h"
#include "ssdp_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (std::optional<upnp::SsdpMessage> message = upnp::ReadSsdpMessage(text))
        upnp::DeviceUrl(message->location, "control", "10.118.0.1");
    return 0;
}
