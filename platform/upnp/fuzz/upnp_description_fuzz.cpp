// Feeds arbitrary documents to the device description and SCPD readers, and the values they
// declare to the value codec.
#include <cstdint>
#include <string_view>

#include "description_reader.h"
#include "scpd_reader.h"
#include "value_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    upnp::ReadDescription(text);
    if (std::optional<upnp::Scpd> scpd = upnp::ReadScpd(text)) {
        for (const auto& [name, type] : scpd->variable_types)
            upnp::ValueFromText(type, name);
    }
    return 0;
}
