// The connections of one EnumConnections call, handed out in order.
#pragma once

#include <mutex>
#include <vector>

#include "com/object_base.h"
#include "netcon/netcon.h"

class ConnectionEnumerator final : public ComObject<ConnectionEnumerator, IEnumNetConnection> {
public:
    HRESULT Next(ULONG count, INetConnection** connections, ULONG* fetched) override;

private:
    friend class ComObject<ConnectionEnumerator, IEnumNetConnection>;
    explicit ConnectionEnumerator(std::vector<ComPtr<INetConnection>> connections);

    const std::vector<ComPtr<INetConnection>> connections_;
    std::mutex cursor_mutex_;
    size_t cursor_ = 0;  // guarded by cursor_mutex_
};
