/*
 * Respond relays the enrollee's messages to the service and the callback sends the registrar's
 * answers back, with mutex_ held in both so that they never overlap.
 */
#include "upnp_relay_bridge.h"

#include "sc_constants.h"

namespace wsctest {

RelayBridge::RelayBridge(UpnpAccessPoint& ap, const std::string& mac, RunRecorder& recorder)
    : ScriptedAuthenticator(recorder), ap_(ap), mac_(mac) {
    ap_.OnWlanResponse([this](const UpnpCall& call) {
        std::lock_guard<std::mutex> guard(mutex_);
        SendMessage(CScMessage::Create(0, ByteSpan(call.body.data(), call.body.size())));
    });
}

void RelayBridge::Respond(CScMessage& message) {
    std::lock_guard<std::mutex> guard(mutex_);
    switch (message.Type()) {
    case ScMsg_EapolStart:
        return SendIdentityRequest();
    case ScMsg_EapResponseId:
        return SendRequest(WSC_OP_START, {});
    case ScMsg_WscDone:
        // Relayed first, so the registrar gets WSC_DONE before the enrollee's exchange is ended.
        ap_.Relay(mac_, message);
        return SendEapFailure();
    default:
        return ap_.Relay(mac_, message);
    }
}

}  // namespace wsctest
