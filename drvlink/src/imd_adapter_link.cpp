/*
 * Runs the channel to one adapter: requests go out synchronously through ImdRequest, while frames
 * and incoming messages use overlapped I/O. SendPacket posts a copy of the frame and, if no
 * earlier frame is waiting, starts its write on the client's thread; the send thread then collects
 * the result and acknowledges it to the listener. The receive thread reads messages and hands them
 * to DispatchAdapterMessage. The send lock guards the count of unfinished frames and the switch
 * for direct writes. Stop ends both threads, acknowledges what is left in the queue and closes the
 * handles once no other reference remains.
 */
#include "imd_adapter_link.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "adapter_message_dispatch.h"
#include "driverif/channel_protocol.h"
#include "imd_device.h"
#include "imd_link.h"
#include "oid_answer.h"
#include "overlapped_read_loop.h"
#include "win32/device_io.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "worker_thread_body.h"

namespace {

// Applies to each thread in turn, so Stop can wait up to 4000 ms for the two.
constexpr DWORD kThreadStopMs = 2000;
constexpr size_t kInitialReceiveBufferBytes = 2048;
constexpr uint16_t kEapolEtherTypes[] = {driver::kEtherTypeEapol, driver::kEtherTypePreauth};

}  // namespace

// Both references are given back in CloseImdHandles, not in the destructor body.
CImdAdapterLink::CImdAdapterLink(CImdLink* root, IAdapterInfo* info, HANDLE adapterHandle)
    : root_(root), adapter_handle_(adapterHandle), adapter_info_(info) {
    root_->AddRef();
    adapter_info_->AddRef();
}

// Closes the handles if UnInitialize had to leave them open because a thread or client still held
// a reference.
CImdAdapterLink::~CImdAdapterLink() {
    // No thread holds a reference any more, so none can still be inside the link.
    Stop(false);
}

void CImdAdapterLink::DeliverTrace(const char16_t* line) {
    listener_.OnLinkTrace(line);
}

bool CImdAdapterLink::Initialize() try {
    // Closing is final: the adapter handle is gone, so such a link cannot be started again.
    if (handles_closed_) {
        return false;
    }
    if (initialized_) {
        return true;
    }
    // Threads that did not stop in time still see the stop event: they are not started again.
    if (!receive_thread_.Wait(0) || !send_thread_.Wait(0)) {
        Trace(1, u"CImdAdapterLink threads are still running, not started again\n");
        return false;
    }
    stop_event_.Reset();
    // The thread's reference is taken before Start, because the thread may run and even end before
    // Start returns. A failed start gives it back.
    AddRef();
    if (!receive_thread_.Start(static_cast<IRunnable*>(this))) {
        Release();
    }
    AddRef();
    if (send_thread_.Start(static_cast<IRunnable2*>(this))) {
        // Direct writes are allowed only once a send thread exists to collect their results.
        runtime::CSectionLock lock(send_lock_);
        writes_directly_ = true;
    } else {
        Release();
    }
    SetEapolEtherTypes(kEapolEtherTypes, std::size(kEapolEtherTypes));
    initialized_ = true;
    return true;
} catch (...) {
    return false;
}

void CImdAdapterLink::UnInitialize() try { Stop(true); } catch (...) {
}

// The order matters. Direct writes are switched off first, so no client starts a new one after the
// stop event; the threads get time to leave; only then is the rest of the queue acknowledged. The
// destructor passes false since there is no thread left to wait for.
void CImdAdapterLink::Stop(bool threadsMayRun) {
    Trace(3, u"Entering CImdAdapterLink::UnInitialize\n");
    if (initialized_) {
        Trace(3, u"Stopping CImdAdapterLink Threads\n");
        {
            runtime::CSectionLock lock(send_lock_);
            writes_directly_ = false;
        }
        stop_event_.Set();
        if (threadsMayRun) {
            if (!receive_thread_.Wait(kThreadStopMs)) {
                Trace(1, u"Adapter Receive thread didn't exit\n");
            }
            if (!send_thread_.Wait(kThreadStopMs)) {
                Trace(1, u"Adapter Send thread didn't exit\n");
            }
        }
        AcknowledgeQueuedPackets();
        initialized_ = false;
    }
    // A thread that did not stop in time still holds a reference and may be using the handle. The
    // handles then stay open until a later Stop, at the latest the one in the destructor, where
    // the count is 0.
    if (!handles_closed_ && ReferenceCount() <= 1) {
        CloseImdHandles();
    }
    Trace(3, u"Exiting CImdAdapterLink::UnInitialize\n");
}

// Settles what the send thread did not take. With one finished, one pending and one unwritten
// frame queued, the first is reported with its real result, the second is cancelled, and both the
// second and third are acknowledged as failed, which brings unwritten_ from 2 to 0.
void CImdAdapterLink::AcknowledgeQueuedPackets() {
    SendPacketPointer record;
    while (send_queue_.TryPop(record)) {
        switch (PostedState(*record)) {
        case WriteState::Finished:
            // Skips WriteDone: a write that finished while being posted was never counted in
            // unwritten_.
            ReportWrite(*record);  // it went out before the stop
            continue;
        case WriteState::Pending:
            CancelWrite(*record);
            break;
        case WriteState::Unwritten:
            break;
        }
        WriteDone();
        AcknowledgeSendPacket(record->packetId, ImdSendPacket_Failed);
    }
}

void CImdAdapterLink::CloseImdHandles() {
    Trace(3, u"Entering CImdAdapterLink::CloseImdHandles\n");
    // Must come before CloseHandle, since the request travels over this same handle.
    const bool closedAdapter = ImdRequest(adapter_handle_, driver::IOCTL_GAVEX_CLOSE_ADAPTER, {});
    Trace(3, u"Closed IMD adapter(IOCTL_GAVEX_CLOSE_ADAPTER), retval: %i\n", closedAdapter ? 1 : 0);
    const BOOL closed = CloseHandle(adapter_handle_);
    Trace(3, u"Closed adapter IMD handle: %X, retval: %i\n", HandleTraceValue(adapter_handle_),
          closed);
    adapter_handle_ = INVALID_HANDLE_VALUE;
    adapter_info_->Release();
    adapter_info_ = nullptr;
    root_->Release();
    root_ = nullptr;
    handles_closed_ = true;
    Trace(3, u"Exiting CImdAdapterLink::CloseImdHandles\n");
}

void CImdAdapterLink::SetTraceLevel(int level, int driverLevel) try {
    CImdTracer::SetTraceLevel(level);
    driver_trace_level_ = driverLevel;
    SendConfigure();
} catch (...) {
}

void CImdAdapterLink::Configure(int value) try {
    configure_value_ = value;
    SendConfigure();
} catch (...) {
}

// The request carries both stored values together, so changing one sends the other again:
// SetTraceLevel(3, 2) followed by Configure(7) sends 2 and 7.
void CImdAdapterLink::SendConfigure() {
    const driver::Bytes request =
        driver::EncodeConfigure({static_cast<uint32_t>(driver_trace_level_),
                                 static_cast<uint32_t>(configure_value_), 0xFFFFFFFFu});
    if (!ImdRequest(adapter_handle_, driver::IOCTL_GAVEX_CONFIGURE, request)) {
        Trace(1, u"Configure IMD call to IMD FAILED\n");
    }
}

void CImdAdapterLink::RegisterListener(IImdAdapterLinkListener* listener) try {
    listener_.Set(listener);
} catch (...) {
}

bool CImdAdapterLink::UnregisterListener(IImdAdapterLinkListener* /*listener*/) try {
    listener_.Set(nullptr);
    return true;
} catch (...) {
    return false;
}

int CImdAdapterLink::SetImdRouting(unsigned mask) try {
    Trace(3, u"SetImdRouting Mask: %X\n", mask);
    if (!ImdRequest(adapter_handle_, driver::IOCTL_GAVEX_SET_ROUTING, driver::EncodeU32(mask))) {
        Trace(1, u"SetImdRouting Mask: %X Failed, Win Error: %i\n", mask,
              static_cast<int>(GetLastError()));
        return 1;
    }
    return 0;
} catch (...) {
    return ImdResult_Failure;
}

int CImdAdapterLink::IssueEvent(int eventType, int /*unused1*/, int /*unused2*/) try {
    // Only types 0 and 1 reach the driver.
    if (eventType != 0 && eventType != 1) {
        Trace(1, u"IssueEvent called with an unsupported eventType\n");
        return 1;
    }
    if (!ImdRequest(adapter_handle_, driver::IOCTL_GAVEX_ISSUE_EVENT,
                    driver::EncodeIssueEvent({static_cast<uint32_t>(eventType), 0, 0}))) {
        Trace(1, u"IssueEvent type: %i Failed, Win Error: %i\n", eventType,
              static_cast<int>(GetLastError()));
        return 1;
    }
    return 0;
} catch (...) {
    return ImdResult_Failure;
}

int CImdAdapterLink::SetEapolEtherTypes(const uint16_t* types, unsigned count) try {
    // A null pointer is accepted with count 0, which sends an empty list.
    if (count != 0 && types == nullptr) {
        return ImdResult_InvalidParameter;
    }
    if (!ImdRequest(adapter_handle_, driver::IOCTL_GAVEX_SET_EAPOL_TYPES,
                    driver::EncodeEtherTypes(std::span<const uint16_t>(types, count)))) {
        Trace(1, u"Set Eapol Ether Types to IMD FAILED\n");
        return ImdResult_Failure;
    }
    return ImdResult_Success;
} catch (...) {
    return ImdResult_Failure;
}

void CImdAdapterLink::SetSendTimeout(unsigned ms) {
    send_timeout_.store(ms, std::memory_order_relaxed);
}

ImdResult CImdAdapterLink::SetOid(unsigned oid, const void* data, unsigned length) try {
    if (length != 0 && data == nullptr) {
        return ImdResult_InvalidParameter;
    }
    if (!ImdRequest(
            adapter_handle_, driver::IOCTL_GAVEX_SET_OID,
            driver::EncodeOidRequest(
                {oid, length}, driver::ByteView(static_cast<const uint8_t*>(data), length)))) {
        Trace(4, u"SetOid called, oid: 0x%X, Failed, error: %i\n", oid,
              static_cast<int>(GetLastError()));
        return ImdResult_Failure;
    }
    Trace(5, u"SetOid called, oid: 0x%X, Success\n", oid);
    return ImdResult_Success;
} catch (...) {
    return ImdResult_Failure;
}

ImdResult CImdAdapterLink::GetOid(unsigned oid, void* data, unsigned* length) try {
    if (length == nullptr) {
        return ImdResult_InvalidParameter;
    }
    // The length is the room on entry and the answer's size on return, so the room is saved before
    // the clearing below. A failed query leaves 0.
    const unsigned room = *length;
    *length = 0;
    int error = 0;
    const ImdResult result = QueryOid(oid, room, data, length, error);
    const bool succeeded = result == ImdResult_Success;
    // A buffer that is too small is traced at level 5 like a success; other failures show at level
    // 4.
    Trace(succeeded || result == ImdResult_BufferTooSmall ? 5 : 4,
          u"GetOid called, oid: 0x%X, BufSizeIn: %i, BufSizeOut: %i, %s, error: %i\n", oid,
          static_cast<int>(room), static_cast<int>(*length), succeeded ? u"Succeeded" : u"Failed",
          error);
    return result;
} catch (...) {
    return ImdResult_Failure;
}

ImdResult CImdAdapterLink::QueryOid(unsigned oid, unsigned room, void* data, unsigned* length,
                                    int& error) {
    // Summed in 64 bits: with a room of 0xFFFFFFFF a 32-bit sum would wrap round to a tiny buffer.
    // The limit is what the DWORD size of the request can hold.
    const uint64_t answerBytes = driver::kOidHeaderSize + uint64_t{room};
    if (answerBytes > 0xFFFFFFFFu) {
        return ImdResult_InvalidParameter;  // more room than one request can carry
    }
    std::vector<uint8_t> answer(answerBytes);
    DWORD transferred = 0;
    if (!ImdRequest(adapter_handle_, driver::IOCTL_GAVEX_QUERY_OID,
                    driver::EncodeOidRequest({oid, room}), answer.data(),
                    static_cast<DWORD>(answer.size()), &transferred)) {
        error = static_cast<int>(GetLastError());
        return ImdResult_Failure;
    }
    const OidQueryOutcome outcome = ReadOidQueryAnswer(
        driver::ByteView(answer.data(), std::min<size_t>(transferred, answer.size())), room, *this);
    // This is the one failure that reports a length, so that the caller can learn the size the
    // outcome names.
    if (outcome.result == ImdResult_BufferTooSmall) {
        *length = outcome.length;
    }
    if (outcome.result != ImdResult_Success) {
        return outcome.result;
    }
    // Checked only after a successful answer, so a caller may pass null data just to learn the
    // length from a buffer-too-small result.
    if (data == nullptr) {
        return ImdResult_InvalidParameter;
    }
    // Relies on ReadOidQueryAnswer never returning more data than room, the rule the fuzz harness
    // traps on.
    std::memcpy(data, outcome.data.data(), outcome.data.size());
    *length = outcome.length;
    return ImdResult_Success;
}

// Success means only that the frame was queued. Whether it was written, failed or timed out comes
// later as a send acknowledgement, which packet id 0 suppresses.
int CImdAdapterLink::SendPacket(const uint8_t* frame, unsigned length, unsigned packetId) try {
    if (frame == nullptr || length < driver::kEthernetHeaderSize) {
        return ImdResult_InvalidParameter;
    }
    // A link whose handles are closed is never started again: nothing would write the frame.
    if (handles_closed_.load()) {
        Trace(1, u"SendPacket on a closed CImdAdapterLink refused, id: %X\n", packetId);
        return ImdResult_Failure;
    }
    // The frame is copied, so the caller may reuse its buffer as soon as this returns.
    SendPacketPointer record(
        new SendPacketRecord{packetId, std::vector<uint8_t>(frame, frame + length)});
    bool announce = false;
    {
        // Under the lock the queue stays in writing order. The record is posted before its write
        // starts: a post that fails for want of memory leaves nothing written. The send thread is
        // woken only after the write started, so that its wake-up does not delay the frame.
        runtime::CSectionLock lock(send_lock_);
        // At most one write is in flight. If frame A is pending, unwritten_ is 1; frame B is then
        // only queued and the count becomes 2. The send thread finishes A, which brings it to 1,
        // and then starts B itself, so B cannot overtake A.
        const bool writeNow = writes_directly_ && unwritten_ == 0;
        announce = send_queue_.PostUnannounced(record);
        if (writeNow) {
            StartWrite(*record);
        }
        // Counts only frames the send thread still has to finish; CompletePacket or
        // AcknowledgeQueuedPackets takes each one off again. The state can be read here because
        // PostedState needs the same lock.
        if (record->state != WriteState::Finished) {
            ++unwritten_;
        }
    }
    if (announce) {
        send_queue_.Announce();
    }
    Trace(3, u"Queueing SendPacket, id: %X, size: %i\n", packetId, static_cast<int>(length));
    TraceDump(4, u"Dump Packet: %s\n", frame, length);
    return ImdResult_Success;
} catch (...) {
    return ImdResult_Failure;
}

void CImdAdapterLink::AcknowledgeSendPacket(uint32_t packetId, uint32_t result) {
    if (packetId == 0) {
        return;
    }
    Trace(4, u"CImdAdapterLink::NotifySendPacketAck, packet: %X, result: %i\n", packetId,
          static_cast<int>(result));
    // Lives on the stack, so the listener must copy it if it needs it after the call.
    const ImdSendPacketAck ack{packetId, result};
    listener_.OnLinkAdapterEvent(GavexAdptEvt_SendPacketAck, &ack, sizeof ack);
}

DWORD CImdAdapterLink::Run2() {
    return RunWorkerThreadBody(*this, [this] {
        Trace(4, u"Start CImdAdapterLink write thread\n");
        SendLoop();
        Trace(4, u"Exiting CImdAdapterLink write thread\n");
    });
}

void CImdAdapterLink::SendLoop() {
    // The stop event comes first because the wait reports the lowest signalled index: a stop wins
    // over queued frames, which Stop then acknowledges.
    const HANDLE waits[] = {stop_event_.Handle(), send_queue_.NotEmptyEvent()};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        SendPacketPointer record;
        if (send_queue_.TryPop(record) && !CompletePacket(*record)) {
            return;
        }
    }
}

// Leaves the record Pending or Finished; an immediate failure is also Finished, with its error
// kept for ReportWrite. No listener is called here, because SendPacket calls this under the send
// lock. While a write is pending, the record must neither move nor be freed: the system still uses
// its frame and OVERLAPPED.
void CImdAdapterLink::StartWrite(SendPacketRecord& record) {
    record.overlapped = OVERLAPPED{};
    record.overlapped.hEvent = send_io_event_.Handle();
    DWORD written = 0;
    if (WriteFile(adapter_handle_, record.frame.data(), static_cast<DWORD>(record.frame.size()),
                  &written, &record.overlapped)) {
        record.written = written;
    } else if (GetLastError() == ERROR_IO_PENDING) {
        record.state = WriteState::Pending;
        return;
    } else {
        record.error = GetLastError();
    }
    record.state = WriteState::Finished;
}

// Taking the lock makes the send thread wait until SendPacket has started the write and counted
// the frame. After that the record belongs to the thread that popped it, which reads the state
// without the lock.
CImdAdapterLink::WriteState CImdAdapterLink::PostedState(const SendPacketRecord& record) {
    runtime::CSectionLock lock(send_lock_);
    return record.state;
}

// Returns false only when the send thread should end. A frame already finished when posted was not
// counted, so it is reported without WriteDone; the others take exactly one off the count.
bool CImdAdapterLink::CompletePacket(SendPacketRecord& record) {
    if (PostedState(record) == WriteState::Finished) {
        ReportWrite(record);
        return true;
    }
    // No lock is needed for this write: the frame is still counted in unwritten_, which keeps
    // clients from writing directly.
    if (record.state == WriteState::Unwritten) {
        StartWrite(record);
    }
    bool stopped = false;
    const bool finished = record.state == WriteState::Finished || AwaitWrite(record, stopped);
    // Done before the acknowledgement, so a client that sends its next frame from that callback
    // can write directly if nothing else is waiting.
    WriteDone();
    if (finished) {
        ReportWrite(record);
    } else if (stopped) {
        AcknowledgeSendPacket(record.packetId, ImdSendPacket_Failed);
    } else {
        Trace(2, u"SendPacket TimeOut, PacketID: %i\n", static_cast<int>(record.packetId));
        AcknowledgeSendPacket(record.packetId, ImdSendPacket_TimedOut);
    }
    return !stopped;
}

bool CImdAdapterLink::AwaitWrite(SendPacketRecord& record, bool& stopped) {
    const HANDLE waits[] = {stop_event_.Handle(), send_io_event_.Handle()};
    const DWORD waited =
        WaitForMultipleObjects(2, waits, FALSE, send_timeout_.load(std::memory_order_relaxed));
    if (waited == WAIT_OBJECT_0 + 1) {
        // The event says the write has ended, so there is no need to wait; the call only fetches
        // the byte count or the error.
        if (!GetOverlappedResult(adapter_handle_, &record.overlapped, &record.written, FALSE)) {
            record.error = GetLastError();
        }
        record.waited = true;
        record.state = WriteState::Finished;
        return true;
    }
    CancelWrite(record);
    // Anything but a timeout counts as a stop, including a wait that failed, so the send loop
    // cannot spin on a broken wait.
    stopped = waited != WAIT_TIMEOUT;
    return false;
}

void CImdAdapterLink::CancelWrite(SendPacketRecord& record) {
    // Any thread may have started it; it is collected before its frame and OVERLAPPED go away.
    CancelIoEx(adapter_handle_, &record.overlapped);
    DWORD written = 0;
    // The final TRUE blocks until the system has let go of the record; without it the caller could
    // free memory still in use.
    GetOverlappedResult(adapter_handle_, &record.overlapped, &written, TRUE);
}

void CImdAdapterLink::ReportWrite(const SendPacketRecord& record) {
    if (record.error == ERROR_SUCCESS) {
        Trace(3, u"SendPacket Completed, written: %i\n", static_cast<int>(record.written));
        AcknowledgeSendPacket(record.packetId, ImdSendPacket_Written);
        return;
    }
    // Only chooses the trace text: an error found after waiting or one returned by WriteFile
    // itself. The acknowledgement is the same for both.
    if (record.waited) {
        Trace(2, u"ImdAdptLink sendpacket error retrieving Overlapped result %i\n",
              static_cast<int>(record.error));
    } else {
        Trace(2, u"ImdAdapterLink Packet Write failed, error: %i\n",
              static_cast<int>(record.error));
    }
    AcknowledgeSendPacket(record.packetId, ImdSendPacket_Failed);
}

// The counterpart of the increment in SendPacket. Calling it for a frame that was not counted
// would upset the test for direct writes.
void CImdAdapterLink::WriteDone() {
    runtime::CSectionLock lock(send_lock_);
    --unwritten_;
}

DWORD CImdAdapterLink::Run() {
    return RunWorkerThreadBody(*this, [this] {
        Trace(4, u"Start CImdAdapterLink read thread\n");
        ReceiveLoop();
        Trace(4, u"Exiting CImdAdapterLink read thread\n");
    });
}

void CImdAdapterLink::ReceiveLoop() {
    static constexpr ReadLoopTexts kTexts{u"ImdAdapterLink Read failed, error: %i\n",
                                          u"ImdAdptLink error retrieving Overlapped result: %i\n"};
    std::vector<uint8_t> buffer(kInitialReceiveBufferBytes);
    RunOverlappedReadLoop(
        adapter_handle_, stop_event_.Handle(), receive_io_event_.Handle(), *this, kTexts, buffer,
        [this](std::vector<uint8_t>& into, OVERLAPPED* overlapped) {
            // The size is taken from the vector at every read, so a resize made after one message
            // applies to the next read.
            return ReadFile(adapter_handle_, into.data(), static_cast<DWORD>(into.size()), nullptr,
                            overlapped);
        },
        [this](std::vector<uint8_t>& message, size_t bytes) {
            const uint32_t requested =
                DispatchAdapterMessage(message.data(), bytes, *this, listener_);
            if (requested != 0) {
                // Done only after the dispatch has returned, because resizing may move the memory
                // that the listener was reading. A request for 4096 grows the initial 2048 bytes;
                // a smaller one shrinks the buffer.
                message.resize(requested);
            }
        });
}
