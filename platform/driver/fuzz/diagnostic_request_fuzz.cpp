// A media-specific indication is outside input for the client library: any bytes must be refused
// or decoded to a request in range with an SSID of at most 32 bytes, which encodes back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "driver/ndis_wlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<driver::DiagnosticRequest> request =
        driver::DecodeDiagnosticRequest(driver::ByteView(data, size));
    if (!request) {
        return 0;
    }
    if (request->request < driver::kFirstDiagnosticRequest ||
        request->request > driver::kLastDiagnosticRequest ||
        request->ssid.size() > driver::kSsidMaxLength ||
        driver::DecodeDiagnosticRequest(driver::EncodeDiagnosticRequest(*request)) != request) {
        std::abort();
    }
    return 0;
}
