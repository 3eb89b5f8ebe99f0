// The Native Wifi functions over the service's state, the driver's radio and the profile folders.
#include "wlan/wlanapi.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "driver/connections.h"
#include "profile_check.h"
#include "profile_folder.h"
#include "reason_codes.h"
#include "win32/errors.h"
#include "win32/text.h"
#include "wlan_service.h"

using wlan::Service;
using wlan::test::Function;

namespace {

// Memory handed to the client, freed with WlanFreeMemory.
void* Allocate(size_t bytes) {
    // The zero fill matters: the description and profile copies below write no terminator and rely
    // on it. A failed allocation gives null, which the callers answer with
    // ERROR_NOT_ENOUGH_MEMORY.
    return std::calloc(1, bytes);
}

// The planted failure's error of `function`, or ERROR_SUCCESS; the call is counted.
DWORD PlantedError(Function function, DWORD* reason = nullptr) {
    // Enter counts the call and uses up the failure, so a client function must come through here
    // once per call. With nothing planted, the caller's reason keeps its value.
    std::optional<wlan::PlantedFailure> failure = Service::Instance().Enter(function);
    if (!failure)
        return ERROR_SUCCESS;
    if (reason)
        *reason = failure->reason;
    return failure->error;
}

// Checks the handle before looking for the GUID, so a bad handle is reported even when the
// interface is unknown too. The error is set on every path. The GUID is dereferenced here, so
// callers refuse a null pointer first.
std::optional<wlan::Interface> FindInterface(HANDLE handle, const GUID* guid, DWORD& error) {
    if (!Service::Instance().IsOpen(handle)) {
        error = ERROR_INVALID_HANDLE;
        return std::nullopt;
    }
    std::optional<wlan::Interface> found = Service::Instance().Find(*guid);
    error = found ? ERROR_SUCCESS : ERROR_NOT_FOUND;
    return found;
}

}  // namespace

DWORD WlanOpenHandle(DWORD dwClientVersion, PVOID pReserved, PDWORD pdwNegotiatedVersion,
                     HANDLE* phClientHandle) {
    // The planted failure comes before the parameter checks, here and in the other functions that
    // have one. A call with bad arguments is therefore counted and uses the failure up, and a
    // planted error leaves the client's handle and version untouched.
    if (DWORD error = PlantedError(Function::OpenHandle); error != ERROR_SUCCESS)
        return error;
    // A client may ask for version 1 or WLAN_CLIENT_VERSION, and is told WLAN_CLIENT_VERSION in
    // both cases.
    if (pReserved || !pdwNegotiatedVersion || !phClientHandle ||
        (dwClientVersion != 1 && dwClientVersion != WLAN_CLIENT_VERSION))
        return ERROR_INVALID_PARAMETER;
    *pdwNegotiatedVersion = WLAN_CLIENT_VERSION;
    *phClientHandle = Service::Instance().Open();
    return ERROR_SUCCESS;
}

// Closing does not go through PlantedError, so it is neither counted nor made to fail by a test.
// Closing the same handle twice answers ERROR_INVALID_HANDLE the second time.
DWORD WlanCloseHandle(HANDLE hClientHandle, PVOID pReserved) {
    if (pReserved)
        return ERROR_INVALID_PARAMETER;
    return Service::Instance().Close(hClientHandle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

DWORD WlanEnumInterfaces(HANDLE hClientHandle, PVOID pReserved,
                         WLAN_INTERFACE_INFO_LIST** ppInterfaceList) {
    if (DWORD error = PlantedError(Function::EnumInterfaces); error != ERROR_SUCCESS)
        return error;
    if (pReserved || !ppInterfaceList)
        return ERROR_INVALID_PARAMETER;
    if (!Service::Instance().IsOpen(hClientHandle))
        return ERROR_INVALID_HANDLE;
    // A snapshot: the count and the entries below come from this one vector, so they agree even if
    // an adapter goes away meanwhile.
    const std::vector<wlan::Interface> interfaces = Service::Instance().Interfaces();
    const size_t count = interfaces.size();
    // The size is the offset of the array plus one element per interface. An empty list still gets
    // room for one element, while its item count stays 0.
    auto* list = static_cast<WLAN_INTERFACE_INFO_LIST*>(
        Allocate(offsetof(WLAN_INTERFACE_INFO_LIST, InterfaceInfo) +
                 (count ? count : 1) * sizeof(WLAN_INTERFACE_INFO)));
    if (!list)
        return ERROR_NOT_ENOUGH_MEMORY;
    list->dwNumberOfItems = static_cast<DWORD>(count);
    for (size_t i = 0; i < count; ++i) {
        WLAN_INTERFACE_INFO& info = list->InterfaceInfo[i];
        info.InterfaceGuid = interfaces[i].guid;
        const std::u16string& description = interfaces[i].description;
        // A long description is cut one unit short of the field, so the last unit stays zero and
        // ends the text.
        const size_t units = std::min<size_t>(description.size(), WLAN_MAX_NAME_LENGTH - 1);
        std::memcpy(info.strInterfaceDescription, description.data(), units * sizeof(WCHAR));
        info.isState = interfaces[i].connected ? wlan_interface_state_connected
                                               : wlan_interface_state_disconnected;
    }
    *ppInterfaceList = list;
    return ERROR_SUCCESS;
}

DWORD WlanQueryInterface(HANDLE hClientHandle, const GUID* pInterfaceGuid, WLAN_INTF_OPCODE OpCode,
                         PVOID pReserved, PDWORD pdwDataSize, PVOID* ppData,
                         WLAN_OPCODE_VALUE_TYPE* pWlanOpcodeValueType) {
    if (DWORD error = PlantedError(Function::QueryInterface); error != ERROR_SUCCESS)
        return error;
    if (pReserved || !pInterfaceGuid || !pdwDataSize || !ppData)
        return ERROR_INVALID_PARAMETER;
    // The automatic-configuration flag is the only setting that can be queried; other opcodes are
    // refused before the handle is looked at.
    if (OpCode != wlan_intf_opcode_autoconf_enabled)
        return ERROR_NOT_SUPPORTED;
    DWORD error = ERROR_SUCCESS;
    std::optional<wlan::Interface> found = FindInterface(hClientHandle, pInterfaceGuid, error);
    if (!found)
        return error;
    auto* enabled = static_cast<BOOL*>(Allocate(sizeof(BOOL)));
    if (!enabled)
        return ERROR_NOT_ENOUGH_MEMORY;
    *enabled = found->autoConfig ? TRUE : FALSE;
    *pdwDataSize = sizeof(BOOL);
    *ppData = enabled;
    // The value type is optional for the client, and is the same whether the flag came from the
    // driver or from a test.
    if (pWlanOpcodeValueType)
        *pWlanOpcodeValueType = wlan_opcode_value_type_set_by_user;
    return ERROR_SUCCESS;
}

DWORD WlanSetProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, DWORD dwFlags,
                     LPCWSTR strProfileXml, LPCWSTR strAllUserProfileSecurity, BOOL bOverwrite,
                     PVOID pReserved, DWORD* pdwReasonCode) {
    DWORD planted_reason = WLAN_REASON_CODE_SUCCESS;
    if (DWORD error = PlantedError(Function::SetProfile, &planted_reason); error != ERROR_SUCCESS) {
        // The parameter checks have not run yet, so the reason pointer may still be null here.
        if (pdwReasonCode)
            *pdwReasonCode = planted_reason;
        return error;
    }
    if (pReserved || !pInterfaceGuid || !strProfileXml || !pdwReasonCode)
        return ERROR_INVALID_PARAMETER;
    *pdwReasonCode = WLAN_REASON_CODE_SUCCESS;
    // By now the reason reads success, and it stays so for errors that do not come from the
    // document, such as an unknown interface; only ERROR_BAD_PROFILE below brings another code.
    if (dwFlags != 0 || strAllUserProfileSecurity)
        return ERROR_NOT_SUPPORTED;
    DWORD error = ERROR_SUCCESS;
    std::optional<wlan::Interface> found = FindInterface(hClientHandle, pInterfaceGuid, error);
    if (!found)
        return error;
    // The check takes the text up to its terminator and yields the profile's name and its UTF-8
    // form along with the reason. Those two are what gets stored, so the client does not pass a
    // name of its own.
    wlan::ProfileCheck check =
        wlan::CheckProfile(std::u16string_view(strProfileXml, wcslen16(strProfileXml)));
    if (check.reason != WLAN_REASON_CODE_SUCCESS) {
        *pdwReasonCode = check.reason;
        return ERROR_BAD_PROFILE;
    }
    // Any nonzero BOOL asks for overwriting, not just TRUE. The store's error goes to the client
    // as it is.
    return wlan::SaveProfile(found->guid, check.name, check.utf8, bOverwrite != FALSE);
}

DWORD WlanGetProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, LPCWSTR strProfileName,
                     PVOID pReserved, LPWSTR* pstrProfileXml, DWORD* pdwFlags,
                     DWORD* pdwGrantedAccess) {
    // Reading a profile has no planted failure and no call count. The two pointers not tested
    // here, flags and granted access, may be null.
    if (pReserved || !pInterfaceGuid || !strProfileName || !pstrProfileXml)
        return ERROR_INVALID_PARAMETER;
    DWORD error = ERROR_SUCCESS;
    std::optional<wlan::Interface> found = FindInterface(hClientHandle, pInterfaceGuid, error);
    if (!found)
        return error;
    std::optional<std::string> stored = wlan::LoadProfile(
        found->guid, std::u16string_view(strProfileName, wcslen16(strProfileName)));
    if (!stored)
        return ERROR_NOT_FOUND;
    const std::u16string document = Utf8ToUtf16(*stored);
    // One unit more than the document, left zero as the terminator: a text of 5 units takes 6
    // units, or 12 bytes.
    auto* text = static_cast<WCHAR*>(Allocate((document.size() + 1) * sizeof(WCHAR)));
    if (!text)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(text, document.data(), document.size() * sizeof(WCHAR));
    *pstrProfileXml = text;
    if (pdwFlags)
        *pdwFlags = 0;
    if (pdwGrantedAccess)
        *pdwGrantedAccess = 0;
    return ERROR_SUCCESS;
}

DWORD WlanReasonCodeToString(DWORD dwReasonCode, DWORD dwBufferSize, WCHAR* pStringBuffer,
                             PVOID pReserved) {
    if (pReserved || !pStringBuffer || dwBufferSize == 0)
        return ERROR_INVALID_PARAMETER;
    // Emptied before the lookup, so a client that ignores the error for an unknown code still
    // reads an empty text instead of old contents.
    pStringBuffer[0] = u'\0';
    const WCHAR* text = wlan::ReasonText(dwReasonCode);
    if (!text)
        return ERROR_INVALID_PARAMETER;
    // The subtraction cannot wrap, since a size of 0 was refused above. A buffer of 8 takes at
    // most 7 units of text and the terminator.
    const size_t units = std::min<size_t>(wcslen16(text), dwBufferSize - 1);
    std::memcpy(pStringBuffer, text, units * sizeof(WCHAR));
    pStringBuffer[units] = u'\0';
    return ERROR_SUCCESS;
}

DWORD WlanScan(HANDLE hClientHandle, const GUID* pInterfaceGuid, const DOT11_SSID* pDot11Ssid,
               const WLAN_RAW_DATA* pIeData, PVOID pReserved) {
    if (DWORD error = PlantedError(Function::Scan); error != ERROR_SUCCESS)
        return error;
    if (pReserved || !pInterfaceGuid)
        return ERROR_INVALID_PARAMETER;
    // Scans for one network or with extra information elements are refused, not quietly turned
    // into a plain scan.
    if (pDot11Ssid || pIeData)
        return ERROR_NOT_SUPPORTED;
    DWORD error = ERROR_SUCCESS;
    std::optional<wlan::Interface> found = FindInterface(hClientHandle, pInterfaceGuid, error);
    if (!found)
        return error;
    // The driver knows the adapter by its name, not by GUID. If it declines the scan, the client
    // gets the same error as for an unknown interface.
    return driver::ScanConnection(found->adapter) ? ERROR_SUCCESS : ERROR_NOT_FOUND;
}

// Null is allowed, as free ignores it.
void WlanFreeMemory(PVOID pMemory) {
    std::free(pMemory);
}
