// The text forms of WuMacAddress and WuIp6Address.
#include <arpa/inet.h>

#include "clientcore/clientcore.h"
#include "win32/text.h"

// Two upper-case hex digits per byte: 0, 26, 43, 60, 77, 94 gives 00-1A-2B-3C-4D-5E.
std::u16string WuMacAddress::ToString() const {
    return FormatWide(u"%02X-%02X-%02X-%02X-%02X-%02X", bytes_[0], bytes_[1], bytes_[2], bytes_[3],
                      bytes_[4], bytes_[5]);
}

// Four bytes are IPv4, sixteen IPv6; other lengths leave the address empty, and its text too.
WuIp6Address::WuIp6Address(const std::vector<uint8_t>& bytes) {
    if (bytes.size() == 4 || bytes.size() == 16) {
        bytes_ = bytes;
    }
}

std::u16string WuIp6Address::ToString() const {
    if (bytes_.empty()) {
        return {};
    }
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(bytes_.size() == 4 ? AF_INET : AF_INET6, bytes_.data(), text, sizeof text);
    return Utf8ToUtf16(text);
}
