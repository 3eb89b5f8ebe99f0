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
#include "runtime/os_thread.h"
#include "runtime/kernel_objects.h"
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

    CImdLink* m_root;  // referenced until the handles are closed
    bool m_initialized = false;
    std::atomic<bool> m_handlesClosed{false};  // read by SendPacket on any thread
    int m_driverTraceLevel = 0;
    int m_configureValue = -1;
    HANDLE m_adapterHandle;
    IAdapterInfo* m_adapterInfo;  // referenced until the handles are closed
    CLinkListenerRelay m_listener;
    std::atomic<DWORD> m_sendTimeout{INFINITE};
    COSThread m_receiveThread;
    COSThread m_sendThread;
    runtime::CManualResetEvent m_receiveIoEvent{false};
    runtime::CManualResetEvent m_sendIoEvent{false};
    runtime::CManualResetEvent m_stopEvent{false};
    CEventQueue<SendPacketPointer> m_sendQueue;
};
