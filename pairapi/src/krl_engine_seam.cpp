// Stand-ins until the engine and the enrollee are built (see krl_engine_factory.h).
#include "krl_engine_factory.h"

HRESULT CreateKrlEngine(KrlEngineMode, IKrlAdapter*, IKrlUpnpDevice*, IKrlApi*,
                        IKrlEngine** engine) {
    *engine = nullptr;
    return E_NOTIMPL;
}

HRESULT CreateKrlEnrollee(ISupplicantMain*, IKrlAdapter*, IKrlSupplicant** supplicant) {
    *supplicant = nullptr;
    return E_NOTIMPL;
}

HRESULT GenerateKrlPin(BSTR* pin) {
    *pin = nullptr;
    return E_NOTIMPL;
}
