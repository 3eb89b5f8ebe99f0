// A client's profile document is outside input for the service: any UTF-16 text must be refused
// with a reason code or accepted with a name the store can use, without reading outside it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "profile_check.h"
#include "wlan/wlanapi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string document(size / 2, u'\0');
    for (size_t i = 0; i < document.size(); ++i)
        document[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const wlan::ProfileCheck check = wlan::CheckProfile(document);
    if (check.reason == WLAN_REASON_CODE_SUCCESS && (check.name.empty() || check.utf8.empty()))
        __builtin_trap();
    return 0;
}
