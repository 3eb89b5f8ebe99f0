// Stand-in until the registrar is built (see krl_engine_factory.h).
#include "krl_engine_factory.h"

HRESULT CreateKrlRegistrar(ISupplicantMain*, IKrlAdapter*, IKrlUpnpDevice*, KrlSupplicantType,
                           IKrlSupplicant** supplicant) {
    *supplicant = nullptr;
    return E_NOTIMPL;
}
