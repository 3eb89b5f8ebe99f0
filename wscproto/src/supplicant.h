// One registration-protocol run object: the run's device record, its network front and, while a
// run is active, one state machine. Its own ISupplicantListener forwards the library's events and
// frames to the client's listener.
//
// Threads: the client calls ISupplicant from its own threads, but never starts or stops one run
// concurrently with another start or stop of it; PacketReceived and LinkEvent come on the client's
// receive thread. Events and frames go to the client on the state-machine thread.
#pragma once

#include "fsm_sc.h"
#include "ref_ptr.h"
#include "sc_device_info.h"
#include "sc_net_io.h"
#include "sc_protocol.h"
#include "supplicant_main.h"

#include "wscproto/ISupplicant.h"

#include "runtime/reader_writer_lock.h"

#include <atomic>
#include <memory>

class CSupplicant : public ISupplicant, public ISupplicantListener {
public:
    // Takes a reference on the root for its life. The timers are the protocol's unless a test
    // shortens them.
    CSupplicant(CSupplicantMain* root, SuppMode mode, const ScTimerPlan& timers = ScTimerPlan());

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    INT SetListener(ISupplicantListener* listener) override;
    INT SetEnrolleeInfo(const EnrolleeInfo* info) override;
    INT StartProtocol() override;
    INT StopProtocol() override;
    INT SetCredentials(const BYTE* data, UINT length) override;
    INT PacketReceived(const BYTE* frame, UINT length) override;
    INT LinkEvent(SuppLink state, const void* data, UINT length) override;
    INT SetMessageExtension(INT messageType, bool encryptedSettings, const BYTE* data,
                            UINT length) override;

    // The forwarder handed to the state machine and the network front.
    INT OnEvent(SuppEvent kind, INT code, const BYTE* data, UINT length) override;
    bool SendPacket(const BYTE* frame, UINT length, UINT packetId) override;

private:
    ~CSupplicant() override;
    // The machine for the run's mode; null when this build has none for it.
    std::unique_ptr<CFsmSc> MakeStateMachine();

    // First, so that it goes last: everything below traces through the root.
    CRefPtr<CSupplicantMain> root_;
    ITracer* tracer_;
    SuppMode mode_;
    ScTimerPlan timers_;
    CScProtocol protocol_;
    ScDeviceInfo device_;
    CScNetIo net_io_;
    // Write lock to replace the client's listener, read lock (held during the call) to use it.
    CPReaderWriterLock listener_lock_;
    ISupplicantListener* listener_ = nullptr;
    // Read on the receive thread, written by start and stop.
    std::atomic<bool> running_{false};
    std::unique_ptr<CFsmSc> state_machine_;
    std::atomic<ULONG> references_{0};
};
