// The channel to one adapter: a handle of the driver bound to the adapter, a send queue written
// by the send thread and a receive thread that dispatches each adapter message on arrival.
//
// Threads: client threads call the operations; the send thread (Run2) and the receive thread
// (Run) call the listener, each holding a reference on the link while it runs. The send queue is
// the only state shared with the send thread; trace level and send timeout are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "drvlink/adapter_info.h"
#include "drvlink/adapter_link.h"
#include "imd_tracer.h"
#include "link_listener_relay.h"
#include "ref_managed.h"
#include "runtime/counted_pointer.h"
#include "runtime/event_queue.h"
#include "runtime/kernel_objects.h"
#include "runtime/os_thread.h"
#include "win32/types.h"

class CImdLink;

class CImdAdapterLink final : public CRefManaged<IImdAdapterLink>,
                              public IRunnable,
                              public IRunnable2,
                              private CImdTracer {
public:
    // Takes a reference on the root and on the information; owns the adapter handle.
    CImdAdapterLink(CImdLink* root, IAdapterInfo* info, HANDLE adapterHandle);

    bool Initialize() override;
    void UnInitialize() override;
    void SetTraceLevel(int level, int driverLevel) override;
    void RegisterListener(IImdAdapterLinkListener* listener) override;
    bool UnregisterListener(IImdAdapterLinkListener* listener) override;
    int SetImdRouting(unsigned mask) override;
    ImdResult SetOid(unsigned oid, const void* data, unsigned length) override;
    ImdResult GetOid(unsigned oid, void* data, unsigned* length) override;
    int IssueEvent(int eventType, int unused1, int unused2) override;
    int SendPacket(const uint8_t* frame, unsigned length, unsigned packetId) override;
    void SetSendTimeout(unsigned ms) override;
    void Configure(int value) override;
    int SetEapolEtherTypes(const uint16_t* types, unsigned count) override;

    DWORD Run() override;   // receive thread
    DWORD Run2() override;  // send thread

private:
    struct SendPacketRecord {
        uint32_t packetId;
        std::vector<uint8_t> frame;
    };
    using SendPacketPointer = CCountedPointer<SendPacketRecord>;

    ~CImdAdapterLink() override;

    void DeliverTrace(const char16_t* line) override;

    void Stop(bool threadsMayRun);
    void CloseImdHandles();
    void SendConfigure();
    void AcknowledgeSendPacket(uint32_t packetId, uint32_t result);
    void AcknowledgeQueuedPackets();

    ImdResult QueryOid(unsigned oid, unsigned room, void* data, unsigned* length, int& error);

    void ReceiveLoop();
    void SendLoop();
    bool WritePacket(const SendPacketRecord& record);  // false once the stop event was seen

    CImdLink* root_;  // referenced until the handles are closed
    bool initialized_ = false;
    std::atomic<bool> handles_closed_{false};  // read by SendPacket on any thread
    int driver_trace_level_ = 0;
    int configure_value_ = -1;
    HANDLE adapter_handle_;
    IAdapterInfo* adapter_info_;  // referenced until the handles are closed
    CLinkListenerRelay listener_;
    std::atomic<DWORD> send_timeout_{INFINITE};
    COSThread receive_thread_;
    COSThread send_thread_;
    runtime::CManualResetEvent receive_io_event_{false};
    runtime::CManualResetEvent send_io_event_{false};
    runtime::CManualResetEvent stop_event_{false};
    CEventQueue<SendPacketPointer> send_queue_;
};
