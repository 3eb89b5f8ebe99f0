// The IUPnPService of a found device: actions through ServiceControl, events through
// ServiceEvents. Both are shared with the control point's threads, so that a delivery in
// progress never touches a freed object; releasing the last reference ends the subscription.
#pragma once

#include <memory>

#include "com/object_base.h"
#include "service_control.h"
#include "service_events.h"
#include "upnp/upnp.h"

namespace upnp {

class Service final : public ComObject<Service, IUPnPService, IKrlUpnpServiceCallbacks> {
public:
    HRESULT QueryStateVariable(BSTR name, VARIANT* value) override;
    HRESULT InvokeAction(BSTR action, VARIANT in, VARIANT* out, VARIANT* result) override;
    HRESULT get_ServiceTypeIdentifier(BSTR* type) override;
    HRESULT AddCallback(IUnknown* callback) override;
    HRESULT get_Id(BSTR* id) override;
    HRESULT get_LastTransportStatus(LONG* status) override;
    HRESULT RemoveCallback(IUnknown* callback) override;

private:
    friend class ComObject<Service, IUPnPService, IKrlUpnpServiceCallbacks>;
    explicit Service(ServiceEndpoint endpoint);
    ~Service() override;

    const std::shared_ptr<ServiceControl> control_;
    const std::shared_ptr<ServiceEvents> events_;
};

}  // namespace upnp
