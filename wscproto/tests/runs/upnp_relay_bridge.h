// The access point's relay between an enrollee over EAP and an external registrar over UPnP:
// EAP from the enrollee goes out as WLANEvents on the fake access point's service, and the
// registrar's PutWLANResponse comes back to the enrollee as EAP. The enrollee is whatever the
// bridge is attached to (a run of this library, or a wire).
#pragma once

#include "scripted_authenticator.h"
#include "upnp_access_point.h"

#include <mutex>
#include <string>

namespace wsctest {

class RelayBridge : public ScriptedAuthenticator {
public:
    // `mac` is the text the enrollee's messages are relayed under.
    RelayBridge(UpnpAccessPoint& ap, const std::string& mac, RunRecorder& recorder);
    ~RelayBridge() { Detach(); }

private:
    void Respond(CScMessage& message) override;

    UpnpAccessPoint& ap_;
    const std::string mac_;
    std::mutex mutex_;  // the enrollee's messages and the registrar's answers, one at a time
};

}  // namespace wsctest
