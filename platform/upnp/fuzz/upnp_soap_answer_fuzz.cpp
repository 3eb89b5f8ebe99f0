// Feeds arbitrary bodies to the SOAP answer reader, as the answer to hostapd's PutMessage, and
// its values to the base64 decoder.
#include <cstdint>
#include <string_view>

#include "soap_message.h"
#include "value_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    upnp::ActionAnswer answer = upnp::ReadActionAnswer(text, "GetDeviceInfo", {"NewDeviceInfo"});
    for (const std::string& value : answer.values)
        upnp::ValueFromText("bin.base64", value);
    return 0;
}
