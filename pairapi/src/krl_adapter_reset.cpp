// The adapter object's connection reset: the network connection disabled and enabled again, and
// the driver link rebound.
#include "krl_adapter.h"
#include "trace_message.h"

HRESULT CKrlAdapter::ResetConnectionSync(KrlConnResetMethod method) {
    switch (method) {
        case KrlConnResetMethod_ConnectionMgr: return ResetThroughConnectionManager();
        case KrlConnResetMethod_ResetInterface: return ResetInterface();
        default: return E_FAIL;
    }
}

HRESULT CKrlAdapter::ResetThroughConnectionManager() {
    TraceMessage(1, u"Unable to find adapter connection.\n");
    return E_FAIL;
}

HRESULT CKrlAdapter::RebindLink() {
    std::lock_guard rebind(rebind_lock_);
    ComPtr<IImdAdapterLink> old_link;
    {
        std::lock_guard guard(link_lock_);
        old_link = std::move(link_);
    }
    StopLink(std::move(old_link));
    ComPtr<IImdAdapterLink> new_link = StartLink();
    TraceMessage(3, u"Adapter rebind state: %s\n", new_link ? u"success" : u"failure");
    std::lock_guard guard(link_lock_);
    link_ = std::move(new_link);
    return S_OK;
}
