// Stand-in until the UPnP engine mode is built (see krl_eng_mode.h); whoever builds it deletes
// this file and its line in pairapi/CMakeLists.txt.
#include "krl_eng_mode.h"

std::unique_ptr<IKrlEngMode> CreateUpnpEngineMode(IKrlEngineHost*) {
    return nullptr;
}
