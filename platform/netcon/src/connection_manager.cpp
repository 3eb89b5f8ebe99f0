/*
 * Takes a snapshot of the driver's adapters, wraps each in a connection object with a display name
 * and passes the list to an enumerator for the caller. Adapters that come or go later do not
 * change a list already handed out.
 */
#include "connection_manager.h"

#include <string>

#include "connection_enumerator.h"
#include "driver/connections.h"
#include "net_connection.h"

namespace {

// Connections are named by kind, numbered from the second one of a kind on.
std::u16string ConnectionName(bool wireless, int number) {
    std::u16string name = wireless ? u"Wireless Network Connection" : u"Local Area Connection";
    if (number > 1) {
        std::string digits = std::to_string(number);
        name += u' ';
        name.append(digits.begin(), digits.end());
    }
    return name;
}

}  // namespace

HRESULT ConnectionManager::EnumConnections(NETCONMGR_ENUM_FLAGS flags,
                                           IEnumNetConnection** connections) {
    if (!connections)
        return E_POINTER;
    *connections = nullptr;
    if (flags != NCME_DEFAULT && flags != NCME_HIDDEN)
        return E_INVALIDARG;

    std::vector<ComPtr<INetConnection>> list;
    int wireless = 0;
    int wired = 0;
    for (const driver::Connection& connection : driver::Connections()) {
        // Each kind has its own counter, restarted at every call: wireless, wired, wireless become
        // Wireless Network Connection, Local Area Connection and Wireless Network Connection 2.
        int number = connection.wireless ? ++wireless : ++wired;
        ComPtr<NetConnection> object =
            NetConnection::Create(connection.adapter, ConnectionName(connection.wireless, number));
        if (!object)
            return E_OUTOFMEMORY;
        list.emplace_back(std::move(object));
    }
    // The reference held here passes to the caller through Detach.
    ComPtr<ConnectionEnumerator> enumerator = ConnectionEnumerator::Create(std::move(list));
    if (!enumerator)
        return E_OUTOFMEMORY;
    *connections = enumerator.Detach();
    return S_OK;
}
