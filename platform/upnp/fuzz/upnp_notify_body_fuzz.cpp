// Feeds arbitrary bodies to the NOTIFY body reader, and its values to the codec as the WSC
// service's variables' types.
#include <cstdint>
#include <string_view>

#include "notify_body.h"
#include "value_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (std::optional<upnp::PropertyList> properties = upnp::ReadPropertySet(text)) {
        for (const auto& [name, value] : *properties) {
            upnp::ValueFromText("bin.base64", value);
            upnp::ValueFromText("ui1", value);
        }
    }
    return 0;
}
