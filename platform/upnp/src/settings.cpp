/*
 * Takes each setting from its environment variable whenever ReadSettings is called, with nothing
 * cached, and falls back to the constants of upnp_limits.h for the two durations.
 */
#include "settings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "upnp_limits.h"

namespace upnp {
namespace {

// Milliseconds from 100 to 60000, else the default.
std::chrono::milliseconds Duration(const char* variable, std::chrono::milliseconds fallback) {
    const char* text = std::getenv(variable);
    if (!text)
        return fallback;
    const std::string_view view(text);
    long value = 0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // The whole text has to be a number: "3000ms" stops the parse at the "m" and gives the
    // default, as do an empty text and "+3000".
    if (error != std::errc() || end != view.data() + view.size() || value < 100 || value > 60000)
        return fallback;
    return std::chrono::milliseconds(value);
}

}  // namespace

Settings ReadSettings() {
    const char* interface = std::getenv("KRL_UPNP_INTERFACE");
    return {interface ? interface : "", Duration("KRL_UPNP_TIMEOUT_MS", kDefaultTimeout),
            Duration("KRL_UPNP_SEARCH_MS", kDefaultSearchWindow)};
}

}  // namespace upnp
