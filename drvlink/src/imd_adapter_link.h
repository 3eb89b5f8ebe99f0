// The channel to one adapter: a handle of the driver bound to the adapter, a send queue served by
// the send thread and a receive thread that dispatches each adapter message on arrival.
//
// While the send thread runs and no earlier frame is still to be written, SendPacket starts the
// overlapped write itself, so a frame the driver takes at once leaves without waking another
// thread; the record still goes through the queue, and the send thread acknowledges it (or, for a
// write still pending, waits for it). Frames are written one at a time, in posting order.
//
// Threads: client threads call the operations; the send thread (Run2) and the receive thread
// (Run) call the listener, each holding a reference on the link while it runs. The send queue
// and the write bookkeeping under the send lock are the state shared with the send thread; trace
// level and send timeout are atomics.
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
    // Where a queued frame's write stands.
    enum class WriteState {
        Unwritten,  // the send thread writes it
        Pending,    // started by SendPacket, not completed yet
        Finished,   // started and completed by SendPacket: only the acknowledgement is left
    };
    struct SendPacketRecord {
        uint32_t packetId;
        std::vector<uint8_t> frame;
        OVERLAPPED overlapped{};  // of the write, which holds it until completion
        WriteState state = WriteState::Unwritten;
        DWORD error = 0;      // of a finished write
        DWORD written = 0;    // bytes, of a finished write
        bool waited = false;  // a finished write completed after it was pending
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
    // Starts the record's write: Pending, or Finished with its outcome.
    void StartWrite(SendPacketRecord& record);
    // A popped record's state, once SendPacket has left it: SendPacket may still be starting the
    // write of the record it has just posted.
    WriteState PostedState(const SendPacketRecord& record);
    // Writes a popped record, or waits for its write, and acknowledges it; false once the stop
    // event was seen.
    bool CompletePacket(SendPacketRecord& record);
    // Waits up to the send timeout for the record's pending write: true when it finished; false
    // when it was cancelled (and collected, so the record may go) for a timeout or, with
    // `stopped` set, the stop event.
    bool AwaitWrite(SendPacketRecord& record, bool& stopped);
    void CancelWrite(SendPacketRecord& record);
    // Traces and acknowledges a finished write.
    void ReportWrite(const SendPacketRecord& record);
    // One frame fewer is left to write.
    void WriteDone();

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
    runtime::CCriticalSection send_lock_;  // orders SendPacket's writes with the send thread's
    bool writes_directly_ = false;         // guarded by send_lock_: the send thread runs
    size_t unwritten_ = 0;  // guarded by send_lock_: queued frames not written or still pending
};
