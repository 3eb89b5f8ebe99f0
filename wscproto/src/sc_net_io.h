// The one door between a run and the network: a sender per message kind (build, hand to the
// current connection, report as sent), the routing of received frames and link changes to the
// connection, and the making and deleting of the connection.
#pragma once

#include <functional>

#include "connection.h"
#include "eap_connection.h"
#include "eap_packet_sender.h"
#include "ref_ptr.h"
#include "sc_device_info.h"
#include "sc_key_state.h"
#include "sc_message.h"
#include "sc_protocol.h"
#include "tracer.h"
#include "upnp_connection.h"

#include "wscproto/ISupplicant.h"

#include "runtime/reader_writer_lock.h"

#include <memory>

class CScNetIo : public IEapPacketSender {
public:
    CScNetIo(ITracer* tracer, ISupplicantListener* client, CScProtocol& protocol);
    ~CScNetIo();
    CScNetIo(const CScNetIo&) = delete;
    CScNetIo& operator=(const CScNetIo&) = delete;

    // On the client's thread. Any old connection goes first; false when none could be made.
    bool OpenConnection(const ScDeviceInfo& device, IConnectionListener* listener);
    void CloseConnection();

    // The senders run on the state-machine thread. Each answers the message it sent, so that the
    // state machine can answer a repeated request with the same bytes; null when nothing was built.
    // The frame goes out first and the client hears of it after; `afterSend`, when given, runs in
    // between (what the client must hear before the message it answers).
    bool SendMessage(CScMessage& message, BYTE eapIdentifier,
                     const std::function<void()>& afterSend = {});
    // Holds a received message's report for the client until the next frame has gone out (it
    // runs before that frame's `afterSend` and sent report), or until RunHeldReport.
    void HoldReport(std::function<void()> report);
    void RunHeldReport();
    CScMessagePtr SendEapolStart(bool withBody);
    CScMessagePtr SendIdentity(BYTE eapIdentifier, bool registrar);
    CScMessagePtr SendM1(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                         ScKeyState& peer);
    CScMessagePtr SendM2(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                         ScKeyState& peer);
    CScMessagePtr SendM2D(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                          ScKeyState& peer);
    CScMessagePtr SendM3(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                         ScKeyState& peer);
    CScMessagePtr SendM4(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                         ScKeyState& peer);
    CScMessagePtr SendM5(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                         ScKeyState& peer);
    CScMessagePtr SendM6(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                         ScKeyState& peer);
    CScMessagePtr SendM7(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                         ScKeyState& peer);
    CScMessagePtr SendM8(BYTE eapIdentifier, ScDeviceInfo& device, ScKeyState& own,
                         ScKeyState& peer);
    CScMessagePtr SendAck(BYTE eapIdentifier, bool enrollee, ScKeyState& own, ScKeyState& peer,
                          bool answersM2D);
    CScMessagePtr SendNack(BYTE eapIdentifier, WORD configurationError, bool enrollee,
                           ScKeyState& own, ScKeyState& peer);
    CScMessagePtr SendDone(BYTE eapIdentifier, bool enrollee, ScKeyState& own, ScKeyState& peer,
                           const std::function<void()>& afterSend = {});
    // Nothing over UPnP, which has no EAP to end.
    CScMessagePtr SendEapFailure(BYTE eapIdentifier);
    // The connection's peer becomes the record's MAC address, or the given one.
    void SetPeerMac(const ScKeyState& record);
    void SetPeerMac(const BYTE* mac);
    // UPnP only: the selected-registrar announcement, and the request for the access point's M1.
    void SendSetSelectedRegistrar(ScDeviceInfo& device);
    void SendGetDeviceInfo();

    // On the client's receive thread.
    void PacketReceived(const BYTE* frame, UINT length);
    void LinkEvent(int state, const void* data, UINT length);

    bool SendPacket(const BYTE* frame, UINT length, UINT packetId) override;

private:
    template <class Build>
    CScMessagePtr SendBuilt(BYTE eapIdentifier, Build build,
                            const std::function<void()>& afterSend = {});
    void ReportSent(CScMessage& message);

    ISupplicantListener* client_;
    CScProtocol& protocol_;
    std::function<void()> held_report_;  // state-machine thread only
    ITracer* tracer_;
    // Write lock to make or delete the connection, read lock to use it.
    CPReaderWriterLock connection_lock_;
    std::unique_ptr<CConnection> connection_;
    CEapConnection* eap_connection_ = nullptr;    // connection_ when it is the EAP connection
    CUpnpConnection* upnp_connection_ = nullptr;  // connection_ when it is the UPnP connection
};
