/*
 * Sends the messages that CScProtocol builds over one of two transports, EAP or UPnP, and passes
 * received frames and link events to the EAP one. Each message sender hands a build step to
 * SendBuilt, which passes the result to SendMessage for sending and for reporting to the client.
 * connection_ owns the open transport; eap_connection_ and upnp_connection_ are plain pointers to
 * the same object, and at most one of them is set. connection_lock_ is taken for writing to open,
 * close or readdress the connection, and for reading to use it.
 */
#include "sc_net_io.h"

#include <utility>

CScNetIo::CScNetIo(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol)
    : client_(client), protocol_(protocol), tracer_(tracer) {}

CScNetIo::~CScNetIo() {
    CloseConnection();
}

bool CScNetIo::OpenConnection(const ScDeviceInfo& device, IConnectionListener* listener) {
    CloseConnection();
    CWriteLockGuard guard(&connection_lock_, INFINITE);
    if (device.UseUpnp) {
        auto upnp = std::make_unique<CUpnpConnection>(tracer_, listener, device.UpnpDevice.Get(),
                                                      !device.ConfigureAp);
        // The typed pointer is taken before the move, which leaves the local unique_ptr empty.
        upnp_connection_ = upnp.get();
        connection_ = std::move(upnp);
    } else {
        auto eap = std::make_unique<CEapConnection>(tracer_, listener, this);
        eap->SetOwnMac(device.MacAddress);
        eap_connection_ = eap.get();
        connection_ = std::move(eap);
    }
    // The peer address is set before Connect, because received frames are filtered by it.
    connection_->SetPeerMac(device.PeerMacAddress);
    if (connection_->Connect() < 0) {
        // CloseConnection takes the write lock again while guard still holds it, so
        // connection_lock_ has to let its owner re-enter. Closing here leaves no half-open
        // connection for later sends.
        CloseConnection();
        return false;
    }
    return true;
}

void CScNetIo::CloseConnection() {
    CWriteLockGuard guard(&connection_lock_, INFINITE);
    // Both plain pointers are cleared under the same lock as the reset, so no reader can find one
    // pointing at a destroyed connection.
    eap_connection_ = nullptr;
    upnp_connection_ = nullptr;
    connection_.reset();
}

void CScNetIo::ReportSent(CScMessage& message) {
    DWORD type = message.Type();
    // M4 to M8 carry Encrypted Settings, so the client is shown the body with their plaintext.
    // Other types are reported with the body as sent; an empty body is passed as null with length
    // 0.
    if (type >= ScMsg_M4 && type <= ScMsg_M8) {
        ScBytes body;
        message.GetBodyWithPlainSettings(body);
        client_->OnEvent(SuppEvent_MessageSent, static_cast<INT>(type),
                         body.empty() ? nullptr : body.data(), static_cast<UINT>(body.size()));
        return;
    }
    ByteSpan body = message.Body();
    client_->OnEvent(SuppEvent_MessageSent, static_cast<INT>(type),
                     body.empty() ? nullptr : body.data(), static_cast<UINT>(body.size()));
}

// The order is fixed: send, held report, afterSend, then the client's report of this message. The
// last three run whatever the send gave; the result is false without a connection or when Send
// returns a negative value.
bool CScNetIo::SendMessage(CScMessage& message, BYTE eapIdentifier,
                           const std::function<void()>& afterSend) {
    tracer_->Trace(SC_TRACE_INFO, u"Sending Message: %s", message.GetTypeName());
    bool sent = false;
    {
        // The lock ends with this block, before any callback runs, so a callback may open or close
        // the connection, which needs the write lock.
        CReadLockGuard guard(&connection_lock_, INFINITE);
        if (connection_)
            sent = connection_->Send(message, eapIdentifier, nullptr) >= 0;
    }
    RunHeldReport();
    if (afterSend)
        afterSend();
    ReportSent(message);
    return sent;
}

void CScNetIo::HoldReport(std::function<void()> report) {
    // There is one slot, so a report still waiting is run now instead of being overwritten.
    RunHeldReport();
    held_report_ = std::move(report);
}

void CScNetIo::RunHeldReport() {
    // The slot is emptied before the call, so a report that itself sends a message or holds
    // another report is not run twice.
    if (auto report = std::exchange(held_report_, nullptr))
        report();
}

// A build step that leaves the message null means nothing is sent, and neither the held report nor
// afterSend runs. A non-null result says that the message was built, not that it was delivered.
template <class Build>
CScMessagePtr CScNetIo::SendBuilt(BYTE eapIdentifier, Build build,
                                  const std::function<void()>& afterSend) {
    CScMessagePtr message;
    build(message);
    if (message)
        SendMessage(*message, eapIdentifier, afterSend);
    return message;
}

CScMessagePtr CScNetIo::SendEapolStart(bool withBody) {
    // An EAPOL-Start frame contains no EAP packet, so there is no identifier to match and 0 is
    // passed.
    return SendBuilt(0, [&](CScMessagePtr& out) { protocol_.CreateEapolStart(withBody, out); });
}

CScMessagePtr CScNetIo::SendIdentity(BYTE eapIdentifier, bool registrar) {
    return SendBuilt(eapIdentifier,
                     [&](CScMessagePtr& out) { protocol_.CreateIdentity(registrar, out); });
}

CScMessagePtr CScNetIo::SendM1(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                               ScKeyState& peer) {
    // Capturing by reference is fine because SendBuilt calls the build step before it returns; the
    // same holds for the senders below.
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        protocol_.CreateMessageM1(device, own, peer, out);
    });
}

CScMessagePtr CScNetIo::SendM2(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                               ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        protocol_.CreateMessageM2(device, own, peer, out);
    });
}

CScMessagePtr CScNetIo::SendM2D(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                                ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        protocol_.CreateMessageM2D(device, own, peer, out);
    });
}

CScMessagePtr CScNetIo::SendM3(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                               ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        protocol_.CreateMessageM3(device, own, peer, out);
    });
}

CScMessagePtr CScNetIo::SendM4(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                               ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        protocol_.CreateMessageM4(device, own, peer, out);
    });
}

CScMessagePtr CScNetIo::SendM5(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                               ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        protocol_.CreateMessageM5(device, own, peer, out);
    });
}

CScMessagePtr CScNetIo::SendM6(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                               ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        protocol_.CreateMessageM6(device, own, peer, out);
    });
}

CScMessagePtr CScNetIo::SendM7(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                               ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        protocol_.CreateMessageM7(device, own, peer, out);
    });
}

CScMessagePtr CScNetIo::SendM8(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                               ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        protocol_.CreateMessageM8(device, own, peer, out);
    });
}

CScMessagePtr CScNetIo::SendAck(BYTE eapIdentifier, bool enrollee, ScKeyState& own,
                                ScKeyState& peer, bool answersM2D) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        protocol_.CreateMessageAck(enrollee, own, peer, answersM2D, out);
    });
}

CScMessagePtr CScNetIo::SendNack(BYTE eapIdentifier, WORD configurationError, bool enrollee,
                                 ScKeyState& own, ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        protocol_.CreateMessageNack(configurationError, enrollee, own, peer, out);
    });
}

// Unlike the other senders here, this one passes afterSend on, so the caller's step runs once the
// message has been handed to the connection but before the client hears that it was sent.
CScMessagePtr CScNetIo::SendDone(BYTE eapIdentifier, bool enrollee, ScKeyState& own,
                                 ScKeyState& peer, const std::function<void()>& afterSend) {
    return SendBuilt(
        eapIdentifier,
        [&](CScMessagePtr& out) { protocol_.CreateMessageDone(enrollee, own, peer, out); },
        afterSend);
}

CScMessagePtr CScNetIo::SendEapFailure(BYTE eapIdentifier) {
    {
        // EAP-Failure has no place on a UPnP connection, so null is returned and a held report
        // stays held. The lock is released before SendBuilt, because SendMessage takes it itself
        // and runs callbacks unlocked.
        CReadLockGuard guard(&connection_lock_, INFINITE);
        if (upnp_connection_ != nullptr)
            return {};
    }
    // Built here without CScProtocol, as the message has no body.
    return SendBuilt(eapIdentifier,
                     [&](CScMessagePtr& out) { out = CScMessage::Create(ScMsg_EapFailure); });
}

void CScNetIo::SetPeerMac(const ScKeyState& record) {
    SetPeerMac(record.MacAddress);
}

void CScNetIo::SetPeerMac(const BYTE* mac) {
    // The receive thread reads the peer address while it filters frames.
    CWriteLockGuard guard(&connection_lock_, INFINITE);
    // Without a connection the address is dropped; the next OpenConnection sets the one in its
    // device record.
    if (connection_)
        connection_->SetPeerMac(mac);
}

void CScNetIo::SendSetSelectedRegistrar(ScDeviceInfo& device) {
    tracer_->Trace(SC_TRACE_DETAIL, u"Sending SetSelectedRegistrar Packet");
    CScMessagePtr body;
    // Built before the lock is taken, and dropped unless the open connection is UPnP. It bypasses
    // SendMessage, so no held report runs and the client gets no sent event.
    protocol_.CreateSelectedRegistrar(device, body);
    CReadLockGuard guard(&connection_lock_, INFINITE);
    if (body && upnp_connection_ != nullptr)
        upnp_connection_->SetSelectedRegistrar(*body);
}

void CScNetIo::SendGetDeviceInfo() {
    tracer_->Trace(SC_TRACE_DETAIL, u"Sending InvokeGetDeviceInfo Packet");
    CReadLockGuard guard(&connection_lock_, INFINITE);
    if (upnp_connection_ != nullptr)
        upnp_connection_->GetDeviceInfo();
}

void CScNetIo::PacketReceived(const BYTE* frame, UINT length) {
    // The read lock keeps the connection from being closed by another thread until the frame has
    // been handled. Frames that arrive while no EAP connection is open are dropped.
    CReadLockGuard guard(&connection_lock_, INFINITE);
    if (eap_connection_ != nullptr)
        eap_connection_->PacketReceived(frame, length);
}

void CScNetIo::LinkEvent(int state, const void*, UINT) {
    CReadLockGuard guard(&connection_lock_, INFINITE);
    // Only the state is passed on, straight to the listener given to OpenConnection; the event's
    // data and length are ignored.
    if (eap_connection_ != nullptr)
        eap_connection_->Listener()->OnLinkEvent(state);
}

// Frames leave through the client. No lock is taken, so this can be called while SendMessage holds
// the read lock.
bool CScNetIo::SendPacket(const BYTE* frame, UINT length, UINT packetId) {
    return client_->SendPacket(frame, length, packetId);
}
