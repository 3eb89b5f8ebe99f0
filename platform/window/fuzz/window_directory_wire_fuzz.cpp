// Fuzzes the window directory's packet decoders: a request as another process sends it, and a
// window list as another process answers it. A decoded packet must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "window_directory_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    if (auto request = krlwin::wire::DecodeRequest(bytes, size)) {
        std::vector<char> again = krlwin::wire::EncodeRequest(*request);
        if (again.size() != size || std::memcmp(again.data(), bytes, size) != 0) {
            std::abort();
        }
    }
    auto windows = krlwin::wire::DecodeList(bytes, size);
    std::vector<char> again = krlwin::wire::EncodeList(windows);
    if (again.size() > size || std::memcmp(again.data(), bytes, again.size()) != 0) {
        std::abort();
    }
    return 0;
}
