/*
 * Test-side entry points that pass straight through to the one Service of the process, so what a
 * test sets is what the client functions read on their next call. The profile folder's path is the
 * exception and does not come from the service.
 */
#include "wlan/test_hooks.h"

#include "profile_folder.h"
#include "wlan_service.h"

namespace wlan::test {

void FailNext(Function function, DWORD error, DWORD reason) {
    Service::Instance().PlantFailure(function, {error, reason});
}

void SetAutoConfig(const GUID& interfaceGuid, bool enabled) {
    Service::Instance().SetAutoConfig(interfaceGuid, enabled);
}

void HideInterface(const GUID& interfaceGuid, std::chrono::milliseconds delay) {
    Service::Instance().Hide(interfaceGuid, delay);
}

void AdvanceClock(std::chrono::milliseconds step) {
    Service::Instance().AdvanceClock(step);
}

unsigned CallCount(Function function) {
    return Service::Instance().CallCount(function);
}

// Client handles stay open over a reset, and the test clock keeps its reading.
void Reset() {
    Service::Instance().Reset();
}

std::string ProfileFolder(const GUID& interfaceGuid) {
    return ProfileFolderPath(interfaceGuid);
}

}  // namespace wlan::test
