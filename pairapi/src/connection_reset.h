// CConnectionReset: the worker of one adapter object that runs an asynchronous connection reset
// (IKrlAdapter2::ResetConnection) on a thread of its own and reports its end as the adapter event
// KrlAdptEvt_ConnectionResetComplete. It holds no reference to its adapter: the adapter stops the
// worker before it goes (CKrlAdapter::FinalRelease).
//
// The thread does its work in cooperative steps (COSThread::CStep): Stop asks it to take no
// further step and waits for the running one; a thread that still runs after the time has passed
// is left to finish on its own and touches the adapter no more.
#pragma once

#include <atomic>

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
    HRESULT Start(KrlConnResetMethod method);
    // Stops the worker: no further step, and a wait of up to `milliseconds` for the running one.
    // True when the worker touches the adapter no more.
    bool Stop(DWORD milliseconds);

private:
    DWORD Run() override;

    CKrlAdapter* adapter_;
    std::atomic<KrlConnResetMethod> method_{KrlConnResetMethod_None};
    COSThread thread_;
};
