// One listener call as the tests record it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One listener call: which operation, the event (or -1) and the bytes or text it carried.
struct ListenerCall {
    ListenerCall(std::string operation_, int event_, std::vector<uint8_t> bytes_ = {},
                 std::u16string text_ = {}, bool nullText_ = false)
        : operation(std::move(operation_)),
          event(event_),
          bytes(std::move(bytes_)),
          text(std::move(text_)),
          nullText(nullText_) {}

    std::string operation;
    int event;
    std::vector<uint8_t> bytes;
    std::u16string text;
    bool nullText;
    bool operator==(const ListenerCall&) const = default;
};
