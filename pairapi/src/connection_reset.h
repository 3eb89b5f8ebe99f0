// CConnectionReset: the worker of one adapter object that runs an asynchronous connection reset
// (IKrlAdapter2::ResetConnection) on a thread of its own and reports its end as the adapter event
// KrlAdptEvt_ConnectionResetComplete. A run holds a reference to its adapter from Start to its
// end, so the client may release the adapter at any time, also from inside the completion event;
// the last release may then come from the worker's own thread.
//
// The thread does its work in a cooperative step (COSThread::CStep): Stop (from the adapter's
// CKrlAdapter::FinalRelease) asks it to take no further step and waits for the running one; it is
// never suspended.
#pragma once

#include <mutex>

#include "com/com_ptr.h"
#include "pairapi/krl_enums.h"
#include "runtime/os_thread.h"

class CKrlAdapter;

class CConnectionReset final : private IRunnable {
public:
    explicit CConnectionReset(CKrlAdapter* adapter);
    ~CConnectionReset();
    CConnectionReset(const CConnectionReset&) = delete;
    CConnectionReset& operator=(const CConnectionReset&) = delete;

    // Waits up to 2000 ms for a previous run to end (E_FAIL when it still runs), then starts a
    // reset with `method` on the worker thread. S_OK, or E_FAIL when no thread could be started.
    // Any client thread.
    HRESULT Start(KrlConnResetMethod method);
    // Stops the worker: no further step, and a wait of up to `milliseconds` for the running one.
    // True when the worker touches the adapter no more.
    bool Stop(DWORD milliseconds);

private:
    DWORD Run() override;

    CKrlAdapter* const adapter_;
    std::mutex start_lock_;  // one Start at a time
    // Written by Start before the thread starts, read and released by the thread.
    KrlConnResetMethod method_ = KrlConnResetMethod_None;
    ComPtr<CKrlAdapter> keep_alive_;
    COSThread thread_;
};
