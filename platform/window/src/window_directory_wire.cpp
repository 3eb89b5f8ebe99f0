// The window directory's packets.
#include "window_directory_wire.h"

#include <algorithm>
#include <cstring>

namespace krlwin::wire {
namespace {

// Turns requests and window lists into byte vectors and back by copying fixed headers with memcpy,
// each followed by its UTF-16 units. Encoding cuts names and titles to the limits that decoding
// enforces, so overlong text arrives shortened instead of being rejected. A malformed request is
// refused as a whole, while a malformed list still yields the records before the damage.
constexpr uint32_t kMagic = 0x4B524C57;  // "KRLW"

struct RequestHeader {
    uint32_t magic;
    uint32_t kind;
    uint64_t window;
    uint32_t message;
    uint32_t name_units;
    uint64_t wparam;
    int64_t lparam;
};

struct ListRecordHeader {
    uint64_t window;
    uint32_t visible;
    uint32_t title_units;
};

void Append(std::vector<char>& out, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

// A 40-byte header plus 255 units of 2 bytes gives 550 bytes.
size_t MaxRequestSize() {
    return sizeof(RequestHeader) + kMaxNameUnits * 2;
}

std::vector<char> EncodeRequest(const Request& request) {
    std::u16string name = request.name.substr(0, kMaxNameUnits);
    // A name takes precedence over a number: the message goes out as 0 whenever a name is present,
    // because DecodeRequest refuses a packet carrying both.
    RequestHeader header{kMagic,
                         static_cast<uint32_t>(request.kind),
                         request.window,
                         name.empty() ? request.message : 0,
                         static_cast<uint32_t>(name.size()),
                         request.wparam,
                         request.lparam};
    std::vector<char> out;
    Append(out, &header, sizeof header);
    Append(out, name.data(), name.size() * 2);
    return out;
}

std::optional<Request> DecodeRequest(const char* data, size_t size) {
    RequestHeader header;
    if (size < sizeof header) {
        return std::nullopt;
    }
    std::memcpy(&header, data, sizeof header);
    // The name length is tested before it is doubled, since a huge 32-bit count could wrap and
    // match a small packet. The size must match exactly: a 3-unit name needs 40 + 6 = 46 bytes,
    // and trailing bytes are refused.
    if (header.magic != kMagic || header.name_units > kMaxNameUnits ||
        (header.name_units > 0 && header.message != 0) ||
        size != sizeof header + header.name_units * 2 ||
        (header.kind != static_cast<uint32_t>(Kind::List) &&
         header.kind != static_cast<uint32_t>(Kind::Post))) {
        return std::nullopt;
    }
    Request request;
    request.kind = static_cast<Kind>(header.kind);
    request.window = header.window;
    request.message = header.message;
    request.name.resize(header.name_units);
    std::memcpy(request.name.data(), data + sizeof header, header.name_units * 2);
    request.wparam = static_cast<WPARAM>(header.wparam);
    request.lparam = static_cast<LPARAM>(header.lparam);
    return request;
}

std::vector<char> EncodeList(const std::vector<ListedWindow>& windows) {
    std::vector<char> out;
    for (const ListedWindow& window : windows) {
        std::u16string title = window.title.substr(0, kMaxTitleUnits);
        ListRecordHeader entry{window.window, window.visible ? 1u : 0u,
                               static_cast<uint32_t>(title.size())};
        // The 16-byte header and its title go in together or not at all, so the answer ends on a
        // record boundary. Later, shorter records are not tried.
        if (out.size() + sizeof entry + title.size() * 2 > kMaxPacket) {
            break;
        }
        Append(out, &entry, sizeof entry);
        Append(out, title.data(), title.size() * 2);
    }
    return out;
}

std::vector<ListedWindow> DecodeList(const char* data, size_t size) {
    std::vector<ListedWindow> windows;
    size_t at = 0;
    // The cursor never passes size, so this unsigned subtraction cannot wrap.
    while (size - at >= sizeof(ListRecordHeader)) {
        ListRecordHeader entry;
        std::memcpy(&entry, data + at, sizeof entry);
        at += sizeof entry;
        if (entry.visible > 1 || entry.title_units > kMaxTitleUnits ||
            size - at < entry.title_units * 2) {
            break;
        }
        std::u16string title(entry.title_units, u'\0');
        std::memcpy(title.data(), data + at, entry.title_units * 2);
        at += entry.title_units * 2;
        windows.push_back({entry.window, entry.visible != 0, std::move(title)});
    }
    return windows;
}

}  // namespace krlwin::wire
