// A run's transport below CScNetIo: the EAP connection now, the UPnP connection beside it.
#pragma once

#include "connection_listener.h"
#include "sc_constants.h"
#include "tracer.h"

#include "win32/types.h"

#include <cstring>

class CConnection {
public:
    CConnection(ITracer* tracer, IConnectionListener* listener)
        : tracer_(tracer), listener_(listener) {}
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    // Sends one message; `destination` null means the peer. Results as HRESULT, negative = failure.
    virtual int Send(CScMessage& message, BYTE eapIdentifier, const BYTE* destination) = 0;
    virtual int Connect() = 0;
    virtual ~CConnection() = default;

    // Guarded by CScNetIo's connection lock: written under the write lock, read under the read lock.
    void SetPeerMac(const BYTE* mac) { std::memcpy(peer_mac_, mac, SC_MAC_LEN); }
    IConnectionListener* Listener() const { return listener_; }

protected:
    BYTE peer_mac_[SC_MAC_LEN] = {};
    ITracer* tracer_;
    IConnectionListener* listener_;
};
