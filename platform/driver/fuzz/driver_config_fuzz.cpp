// The driver configuration parser on any text: it accepts or refuses with a message, and the
// message it gives is printable and bounded, whatever bytes the file held.
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/driver_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const std::optional<driver::DriverConfig> config = driver::ParseDriverConfig(
        std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (config)
        return 0;
    // The shown bound: 400 bytes, three more when the last one is escaped, then "...".
    if (error.empty() || error.size() > 406)
        std::abort();
    for (const char c : error) {
        if (c < 0x20 || c > 0x7E)
            std::abort();  // an unescaped byte would reach the terminal
    }
    return 0;
}
