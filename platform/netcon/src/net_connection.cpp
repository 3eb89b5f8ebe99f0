/*
 * Represents one adapter's connection by the adapter's name and asks the driver for its current
 * state whenever it is needed. Enabling and disabling go straight to the driver, while the
 * properties combine the name fixed at creation with a fresh lookup. An object can therefore
 * outlive its adapter, and its calls then answer E_FAIL.
 */
#include "net_connection.h"

#include <algorithm>
#include <optional>

#include "com/task_memory.h"
#include "driver/connections.h"

namespace {

std::optional<driver::Connection> FindConnection(const std::u16string& adapter) {
    std::vector<driver::Connection> connections = driver::Connections();
    auto found = std::find_if(
        connections.begin(), connections.end(),
        [&](const driver::Connection& connection) { return connection.adapter == adapter; });
    if (found == connections.end())
        return std::nullopt;
    return *found;
}

// The GUID in braces within an adapter name; GUID_NULL when it holds none.
GUID AdapterGuid(const std::u16string& adapter) {
    // \DEVICE\{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0} has its braces at 8 and 45, so 38 characters
    // are parsed; {B} is found but does not parse and gives GUID_NULL.
    size_t open = adapter.find(u'{');
    size_t close = adapter.rfind(u'}');
    GUID guid = GUID_NULL;
    if (open == std::u16string::npos || close == std::u16string::npos || close < open ||
        !GuidFromString(std::u16string_view(adapter).substr(open, close - open + 1), &guid)) {
        return GUID_NULL;
    }
    return guid;
}

// A terminated copy in task memory; null when out of memory.
LPWSTR CopyToTaskMemory(const std::u16string& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (copy)
        std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    return copy;
}

// Disabled comes first: the media state counts only for an enabled connection.
NETCON_STATUS StatusOf(const driver::Connection& connection) {
    if (!connection.enabled)
        return NCS_DISCONNECTED;
    return connection.mediaConnected ? NCS_CONNECTED : NCS_MEDIA_DISCONNECTED;
}

}  // namespace

NetConnection::NetConnection(std::u16string adapter, std::u16string name)
    : adapter_(std::move(adapter)), name_(std::move(name)) {}

HRESULT NetConnection::Connect() {
    std::string error;
    return driver::EnableConnection(adapter_, error) ? S_OK : E_FAIL;
}

HRESULT NetConnection::Disconnect() {
    // A refusal is not yet a failure: a connection that is listed and already disabled answers
    // S_OK, one no longer listed E_FAIL.
    if (driver::DisableConnection(adapter_))
        return S_OK;
    std::optional<driver::Connection> connection = FindConnection(adapter_);
    return connection && !connection->enabled ? S_OK : E_FAIL;
}

HRESULT NetConnection::GetProperties(NETCON_PROPERTIES** properties) {
    if (!properties)
        return E_POINTER;
    *properties = nullptr;
    std::optional<driver::Connection> connection = FindConnection(adapter_);
    if (!connection)
        return E_FAIL;

    // All three allocations are tried before one check, since CoTaskMemFree ignores null; either
    // the caller gets all three blocks or none stays allocated.
    auto* record = static_cast<NETCON_PROPERTIES*>(CoTaskMemAlloc(sizeof(NETCON_PROPERTIES)));
    LPWSTR name = CopyToTaskMemory(name_);
    LPWSTR device = CopyToTaskMemory(connection->description);
    if (!record || !name || !device) {
        CoTaskMemFree(record);
        CoTaskMemFree(name);
        CoTaskMemFree(device);
        return E_OUTOFMEMORY;
    }
    *record = {AdapterGuid(adapter_),
               name,
               device,
               StatusOf(*connection),
               NCM_LAN,
               0,
               GUID_NULL,
               GUID_NULL};
    *properties = record;
    return S_OK;
}
