// The class object CLSID_ConnectionManager: the network connections of the simulated driver's
// adapters.
#pragma once

#include "com/object_base.h"
#include "netcon/netcon.h"

class ConnectionManager final : public ComObject<ConnectionManager, INetConnectionManager> {
public:
    HRESULT EnumConnections(NETCONMGR_ENUM_FLAGS flags, IEnumNetConnection** connections) override;

private:
    friend class ComObject<ConnectionManager, INetConnectionManager>;
    ConnectionManager() = default;
};
