// Test side of the native wireless service: fail single calls, switch an interface's automatic
// configuration, keep an interface out of the list for a while on a clock the test drives, and
// count the calls.
#pragma once

#include <chrono>
#include <string>

#include "wlan/wlanapi.h"

namespace wlan::test {

enum class Function {
    OpenHandle,
    EnumInterfaces,
    QueryInterface,
    SetProfile,
    Scan,
};

// The next call of `function` fails with `error` before it does anything; a failed
// WlanSetProfile answers `reason` as its reason code.
KRL_WLAN_API void FailNext(Function function, DWORD error, DWORD reason = WLAN_REASON_CODE_SUCCESS);
// Overrides the driver configuration's automatic-configuration flag of an interface.
KRL_WLAN_API void SetAutoConfig(const GUID& interfaceGuid, bool enabled);
// The interface stays out of WlanEnumInterfaces until the test clock has advanced by `delay`
// from now.
KRL_WLAN_API void HideInterface(const GUID& interfaceGuid, std::chrono::milliseconds delay);
// The test clock: it moves only when the test advances it.
KRL_WLAN_API void AdvanceClock(std::chrono::milliseconds step);
// Calls of `function` since the last Reset, failed ones included.
KRL_WLAN_API unsigned CallCount(Function function);
// Forgets failures, overrides, hidden interfaces and counts (stored profiles stay).
KRL_WLAN_API void Reset();
// The folder that holds an interface's profiles (UTF-8 path).
KRL_WLAN_API std::string ProfileFolder(const GUID& interfaceGuid);

}  // namespace wlan::test
