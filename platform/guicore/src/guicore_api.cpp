// The library object and the settings path.
#include "guicore/guicore.h"

extern "C" const char16_t g_szSWRegPath[] = u"SOFTWARE\\Veltrix\\Tqz\\Client";

namespace {

class GuicoreApi final : public WgApi {
public:
    uint32_t GetVersion() override { return 0; }
    // Makes sure the settings keys exist.
    WgStatus Initialize() override {
        WgRegKey machine;
        WgRegKey user;
        return machine.CreateKey(HKEY_LOCAL_MACHINE, g_szSWRegPath) &&
                       user.CreateKey(HKEY_CURRENT_USER, g_szSWRegPath)
                   ? WG_STATUS_SUCCESS
                   : WG_STATUS_FAILURE;
    }
    void Release() override {}
};

}  // namespace

WgApi* WgLoadAPI(uint32_t version) {
    static GuicoreApi api;
    return version == 0 ? &api : nullptr;
}
