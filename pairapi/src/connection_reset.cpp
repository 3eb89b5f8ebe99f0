#include "connection_reset.h"

#include "krl_adapter.h"
#include "trace_message.h"
#include "win32/com_apartment.h"

namespace {
constexpr DWORD kPreviousRunWaitMs = 2000;
}

CConnectionReset::CConnectionReset(CKrlAdapter* adapter) : adapter_(adapter) {}

CConnectionReset::~CConnectionReset() = default;

HRESULT CConnectionReset::Start(KrlConnResetMethod method) {
    std::lock_guard guard(start_lock_);
    if (!thread_.Wait(kPreviousRunWaitMs))
        return E_FAIL;
    method_ = method;
    // The run keeps its adapter alive: a client may release the adapter, also from inside the
    // completion event, without the adapter going while the worker still uses it.
    keep_alive_ = ComPtr<CKrlAdapter>(adapter_);
    if (thread_.Start(this))
        return S_OK;
    keep_alive_.Reset();
    return E_FAIL;
}

bool CConnectionReset::Stop(DWORD milliseconds) {
    if (thread_.ThreadId() == 0 || thread_.RequestStop(milliseconds))
        return true;
    // The cooperative stand-in for suspending the thread: it takes no further step.
    TraceMessage(1, u"CConnectionReset thread not exiting, suspending it\n");
    return false;
}

DWORD CConnectionReset::Run() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    TraceMessage(3, u"Starting CConnectionReset thread\n");
    {
        COSThread::CStep step;
        if (step) {
            adapter_->ResetConnectionSync(method_);
            adapter_->FireAdapterEvent(KrlAdptEvt_ConnectionResetComplete);
        }
    }
    // The last use of this object: releasing the adapter may destroy it, and this worker with it
    // (its Stop then finds no step running and does not wait for this thread).
    ComPtr<CKrlAdapter> adapter = std::move(keep_alive_);
    adapter.Reset();
    TraceMessage(3, u"Exiting CConnectionReset thread\n");
    CoUninitialize();
    return 0;
}
