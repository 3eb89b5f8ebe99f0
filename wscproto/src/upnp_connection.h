// A run's transport over the access point's WSC UPnP service: message bodies go out in the
// service's actions, and come back as an action's answer (the run configures the access point
// itself: PutMessage) or as the WLANEvents in which the access point relays its enrollees'
// messages (the run is an external registrar: PutWLANResponse).
#pragma once

#include "connection.h"
#include "upnp_event_sink.h"

#include "com/com_ptr.h"
#include "com/variant.h"
#include "upnp/upnp.h"

#include <cstdint>
#include <vector>

class CUpnpConnection final : public CConnection {
public:
    // `relay` true: messages go to the peer MAC with PutWLANResponse and arrive as WLANEvents.
    CUpnpConnection(ITracer* tracer, IConnectionListener* listener, IUPnPDevice* device,
                    bool relay);
    // Withdraws the callback before anything it uses goes.
    ~CUpnpConnection() override;

    // Finds the service and registers for its events; a failure is returned.
    int Connect() override;
    int Send(CScMessage& message, BYTE eapIdentifier, const BYTE* destination) override;

    // On the state-machine thread; each answers the action's HRESULT.
    HRESULT PutMessage(CScMessage& message);
    HRESULT PutWLANResponse(CScMessage& message);
    HRESULT SetSelectedRegistrar(CScMessage& message);
    HRESULT GetDeviceInfo();

private:
    // Invokes the action with `in`; `answer` (when given) receives output argument 1, which must
    // be a byte array.
    HRESULT Invoke(const WCHAR* action, const std::vector<ComVariant>& in,
                   std::vector<uint8_t>* answer);
    // The access point's answer becomes a received message.
    void Deliver(const std::vector<uint8_t>& body, int dumpDirection, bool traced);

    ComPtr<IUPnPDevice> device_;
    ComPtr<IUPnPService> service_;
    ComPtr<CUpnpEventSink> sink_;
    bool subscribed_ = false;
    const bool relay_;
};
