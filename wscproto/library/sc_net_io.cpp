/*
 * Carries the messages of one protocol run between the state machine and the client. Going out, a
 * Send method builds its message through SendBuilt, and SendMessage reports it to the client and
 * hands it to the connection; the finished frame comes back through SendPacket and goes on to the
 * client. Coming in, frames and link changes pass to the EAP connection, which feeds the listener
 * given to OpenConnection. m_connectionLock guards both connection pointers: replacing them or
 * changing the peer address needs the write lock, using them the read lock.
 */
#include "sc_net_io.h"

CScNetIo::CScNetIo(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol)
    : m_client(client), m_protocol(protocol), m_tracer(tracer) {}

CScNetIo::~CScNetIo() { CloseConnection(); }

// Drops any earlier connection first, so a refused UPnP request leaves nothing open. The
// connection keeps the raw listener pointer, so the listener must stay alive until CloseConnection
// has returned.
bool CScNetIo::OpenConnection(const ScDeviceInfo& device, IConnectionListener* listener) {
    CloseConnection();
    CWriteLockGuard guard(&m_connectionLock, INFINITE);
    if (device.UseUpnp) {
        m_tracer->Trace(SC_TRACE_ERROR, u"OpenConnection(): the UPnP transport is not available");
        return false;
    }
    auto eap = std::make_unique<CEapConnection>(m_tracer, listener, this);
    eap->SetOwnMac(device.MacAddress);
    eap->SetPeerMac(device.PeerMacAddress);
    // A second, non-owning pointer to the same object, typed for the calls that only the EAP
    // transport has. It is set and cleared together with m_connection, otherwise it would dangle.
    m_eapConnection = eap.get();
    m_connection = std::move(eap);
    if (m_connection->Connect() < 0) {
        CloseConnection();
        return false;
    }
    return true;
}

// The write lock waits for senders and receivers that are still inside the connection, so it is
// not destroyed under them. Closing twice does no harm, since both pointers are then already null.
void CScNetIo::CloseConnection() {
    CWriteLockGuard guard(&m_connectionLock, INFINITE);
    m_eapConnection = nullptr;
    m_connection.reset();
}

// M4 to M8 carry encrypted settings, so the client gets a separately built body with those
// settings in plain form, while the message itself goes out with its normal body. An empty body is
// reported as a null pointer with length 0.
void CScNetIo::ReportSent(CScMessage& message) {
    DWORD type = message.Type();
    if (type >= ScMsg_M4 && type <= ScMsg_M8) {
        ScBytes body;
        message.GetBodyWithPlainSettings(body);
        m_client->OnEvent(SuppEvent_MessageSent, static_cast<INT>(type), body.empty() ? nullptr : body.data(),
                          static_cast<UINT>(body.size()));
        return;
    }
    ByteSpan body = message.Body();
    m_client->OnEvent(SuppEvent_MessageSent, static_cast<INT>(type), body.empty() ? nullptr : body.data(),
                      static_cast<UINT>(body.size()));
}

bool CScNetIo::SendMessage(CScMessage& message, BYTE eapIdentifier) {
    m_tracer->Trace(SC_TRACE_INFO, u"Sending Message: %s", message.GetTypeName());
    ReportSent(message);
    // Taken after the client's event callback and held through Send, so that CloseConnection
    // cannot destroy the connection halfway through a frame.
    CReadLockGuard guard(&m_connectionLock, INFINITE);
    if (!m_connection) return false;
    m_connection->Send(message, eapIdentifier, nullptr);
    return true;
}

// Runs the builder and sends what it produced. A builder that leaves the pointer null causes no
// event and no frame, and the caller sees the null result. The builders below capture by
// reference, which is sound because build runs before this returns.
template <class Build>
CScMessagePtr CScNetIo::SendBuilt(BYTE eapIdentifier, Build build) {
    CScMessagePtr message;
    build(message);
    if (message) SendMessage(*message, eapIdentifier);
    return message;
}

CScMessagePtr CScNetIo::SendEapolStart(bool withBody) {
    // The identifier 0 never reaches the wire: an EAPOL-Start frame has no EAP header to hold it.
    return SendBuilt(0, [&](CScMessagePtr& out) { m_protocol.CreateEapolStart(withBody, out); });
}

CScMessagePtr CScNetIo::SendIdentity(BYTE eapIdentifier, bool registrar) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) { m_protocol.CreateIdentity(registrar, out); });
}

CScMessagePtr CScNetIo::SendM1(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) { m_protocol.CreateMessageM1(device, own, peer, out); });
}

CScMessagePtr CScNetIo::SendM2(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) { m_protocol.CreateMessageM2(device, own, peer, out); });
}

CScMessagePtr CScNetIo::SendM2D(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) { m_protocol.CreateMessageM2D(device, own, peer, out); });
}

CScMessagePtr CScNetIo::SendM3(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) { m_protocol.CreateMessageM3(device, own, peer, out); });
}

CScMessagePtr CScNetIo::SendM4(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) { m_protocol.CreateMessageM4(device, own, peer, out); });
}

CScMessagePtr CScNetIo::SendM5(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) { m_protocol.CreateMessageM5(device, own, peer, out); });
}

CScMessagePtr CScNetIo::SendM6(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) { m_protocol.CreateMessageM6(device, own, peer, out); });
}

CScMessagePtr CScNetIo::SendM7(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) { m_protocol.CreateMessageM7(device, own, peer, out); });
}

CScMessagePtr CScNetIo::SendM8(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own, ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) { m_protocol.CreateMessageM8(device, own, peer, out); });
}

CScMessagePtr CScNetIo::SendAck(BYTE eapIdentifier, bool enrollee, ScKeyState& own, ScKeyState& peer,
                                bool answersM2D) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        m_protocol.CreateMessageAck(enrollee, own, peer, answersM2D, out);
    });
}

CScMessagePtr CScNetIo::SendNack(BYTE eapIdentifier, WORD configurationError, bool enrollee, ScKeyState& own,
                                 ScKeyState& peer) {
    return SendBuilt(eapIdentifier, [&](CScMessagePtr& out) {
        m_protocol.CreateMessageNack(configurationError, enrollee, own, peer, out);
    });
}

CScMessagePtr CScNetIo::SendDone(BYTE eapIdentifier, bool enrollee, ScKeyState& own, ScKeyState& peer) {
    return SendBuilt(eapIdentifier,
                     [&](CScMessagePtr& out) { m_protocol.CreateMessageDone(enrollee, own, peer, out); });
}

// Gives an empty result when a connection is open but is not the EAP one, because this message
// exists only in EAP. With no connection at all the message is still built and returned.
CScMessagePtr CScNetIo::SendEapFailure(BYTE eapIdentifier) {
    {
        CReadLockGuard guard(&m_connectionLock, INFINITE);
        if (m_connection && m_eapConnection == nullptr) return {};
    }
    return SendBuilt(eapIdentifier,
                     [&](CScMessagePtr& out) { out = CScMessage::Create(ScMsg_EapFailure); });
}

void CScNetIo::SetPeerMac(const ScKeyState& record) {
    // The receive thread reads the peer address while it filters frames.
    CWriteLockGuard guard(&m_connectionLock, INFINITE);
    if (m_connection) m_connection->SetPeerMac(record.MacAddress);
}

// The read lock keeps the connection alive while the frame is parsed and posted. A frame that
// arrives after CloseConnection finds a null pointer and is dropped.
void CScNetIo::PacketReceived(const BYTE* frame, UINT length) {
    CReadLockGuard guard(&m_connectionLock, INFINITE);
    if (m_eapConnection != nullptr) m_eapConnection->PacketReceived(frame, length);
}

// Only the state is passed on; the data and its length are not used. The event goes straight to
// the connection's listener.
void CScNetIo::LinkEvent(int state, const void*, UINT) {
    CReadLockGuard guard(&m_connectionLock, INFINITE);
    if (m_eapConnection != nullptr) m_eapConnection->Listener()->OnLinkEvent(state);
}

// Called back from CEapConnection::Send, so SendMessage still holds the read lock while the
// client's SendPacket runs.
bool CScNetIo::SendPacket(const BYTE* frame, UINT length, UINT packetId) {
    return m_client->SendPacket(frame, length, packetId);
}
