// Registered window messages: one number per name (case-insensitive) in this process.
#include <mutex>
#include <vector>

#include "win32/errors.h"
#include "win32/text.h"
#include "window/user.h"
#include "window_internal.h"

namespace krlwin {
namespace {

constexpr UINT kFirstRegistered = 0xC000;

struct RegisteredMessages {
    std::mutex mutex;
    std::vector<std::u16string> names;  // index + kFirstRegistered is the number
};

// Never destroyed: the window directory's thread may ask until the process is gone.
RegisteredMessages& Registered() {
    static auto* registered = new RegisteredMessages;
    return *registered;
}

}  // namespace

std::u16string RegisteredMessageName(UINT message) {
    RegisteredMessages& registered = Registered();
    std::lock_guard lock(registered.mutex);
    if (message < kFirstRegistered || message - kFirstRegistered >= registered.names.size()) {
        return {};
    }
    return registered.names[message - kFirstRegistered];
}

}  // namespace krlwin

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (name == nullptr || name[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& registered = krlwin::Registered();
    std::lock_guard lock(registered.mutex);
    for (size_t i = 0; i < registered.names.size(); ++i) {
        if (wcsicmp16(registered.names[i].c_str(), name) == 0) {
            return static_cast<UINT>(krlwin::kFirstRegistered + i);
        }
    }
    if (registered.names.size() >= 0x4000) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    registered.names.emplace_back(name);
    return static_cast<UINT>(krlwin::kFirstRegistered + registered.names.size() - 1);
}
