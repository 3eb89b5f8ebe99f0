// The window directory's packets: one request per connection and one answer (host byte order;
// both ends are this layer on one machine). Decoding checks every length before it reads.
//   request: magic "KRLW", kind, window (0xFFFF for all), message number (0, and only 0, for a
//            registered message), name length in units (at most 255), wparam, lparam, the name's units.
//   answer to Post: one status byte. Answer to List: records of window, shown flag, title length
//            (at most 255 units), title units; at most 64 KiB in all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "window/types.h"

namespace krlwin::wire {

constexpr size_t kMaxNameUnits = 255;
constexpr size_t kMaxTitleUnits = 255;
constexpr size_t kMaxPacket = 65536;
constexpr uint64_t kAllWindows = 0xFFFF;

enum class Kind : uint32_t {
    List = 1,
    Post = 2,
};
enum class Status : uint8_t {
    Delivered = 0,
    Refused = 1,
    UnknownWindow = 2,
};

struct Request {
    Kind kind = Kind::List;
    uint64_t window = 0;
    UINT message = 0;
    std::u16string name;  // a registered message's name (message then 0)
    WPARAM wparam = 0;
    LPARAM lparam = 0;
};

struct ListedWindow {
    uint64_t window;
    bool visible;
    std::u16string title;
};

// The largest request packet.
size_t MaxRequestSize();
std::vector<char> EncodeRequest(const Request& request);  // the name is cut to kMaxNameUnits
std::optional<Request> DecodeRequest(const char* data, size_t size);
// Titles are cut to kMaxTitleUnits; records that would pass kMaxPacket are left out.
std::vector<char> EncodeList(const std::vector<ListedWindow>& windows);
// The records up to the first that does not fit the packet or has a shown flag other than 0 or 1.
std::vector<ListedWindow> DecodeList(const char* data, size_t size);

}  // namespace krlwin::wire
