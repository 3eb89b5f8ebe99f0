// The recorded client software.
#include "vn_client_software.h"

#include "guicore/guicore.h"

uint32_t VnActiveClientSoftware() {
    WgRegKey key;
    // This default is what the caller gets when the settings key cannot be opened.
    DWORD type = kVnClientThisUtility;
    if (key.OpenKeyForQueryOnly(HKEY_LOCAL_MACHINE, g_szSWRegPath)) {
        key.GetValue(u"ActiveSuppType", &type);
    }
    return type;
}
