// One adapter's network connection.
#pragma once

#include <string>

#include "com/object_base.h"
#include "netcon/netcon.h"

class NetConnection final : public ComObject<NetConnection, INetConnection> {
public:
    HRESULT Connect() override;
    HRESULT Disconnect() override;
    HRESULT GetProperties(NETCON_PROPERTIES** properties) override;

private:
    friend class ComObject<NetConnection, INetConnection>;
    // `adapter` is the driver's name of the adapter, `name` the connection's name.
    NetConnection(std::u16string adapter, std::u16string name);

    const std::u16string adapter_;
    const std::u16string name_;
};
