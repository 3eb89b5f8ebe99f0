// The UPnP connection's callback on the access point's WSC service: turns the service's
// WLANEvent notifications into received messages for the state machine and traces its status
// variables. The control point holds it by reference, so a delivery still in flight when the
// connection goes finds a detached sink, not freed memory.
#pragma once

#include "connection_listener.h"
#include "tracer.h"

#include "com/object_base.h"
#include "upnp/upnp.h"

#include <mutex>

class CUpnpEventSink final : public ComObject<CUpnpEventSink, IUPnPServiceCallback> {
public:
    // On the control point's threads.
    HRESULT StateVariableChanged(IUPnPService* service, LPCWSTR name, VARIANT value) override;
    HRESULT ServiceInstanceDied(IUPnPService* service) override;

    // Relayed messages are posted from now on. What came before (the device replays its last
    // event to a new subscriber: an old message of some earlier exchange) is traced and dropped.
    void Open();
    // Returns once no delivery is in progress; later ones reach neither listener nor tracer.
    void Detach();

private:
    friend class ComObject<CUpnpEventSink, IUPnPServiceCallback>;
    // `relay` false: the run talks to the access point itself and takes no relayed message.
    CUpnpEventSink(ITracer* tracer, IConnectionListener* listener, IUPnPService* service,
                   bool relay);

    void OnStatus(const WCHAR* name, const VARIANT& value);
    void OnWlanEvent(const VARIANT& value);

    std::mutex lock_;  // held through each delivery; guards everything below
    ITracer* tracer_;
    IConnectionListener* listener_;
    IUPnPService* const service_;  // compared only; the connection holds the reference
    const bool relay_;
    bool open_ = false;
};
