/*
 * Stores a credential as a profile of the native wireless service and reports whether automatic
 * configuration runs an interface. Calls that name an adapter are turned into calls on its
 * information, whose GUID text is then matched against the service's interface list. Only after a
 * match is the profile XML built, handed to the service and followed by a scan. The service calls
 * go through the client handle opened in Make, while trace level and listener are shared by the
 * whole module.
 */
#include "nw_profile_exporter.h"

#include <openssl/crypto.h>

#include "nw_trace.h"
#include "runtime/version_helpers.h"
#include "storebase/store_calls.h"
#include "storebase/store_module.h"
#include "win32/errors.h"
#include "win32/thread.h"
#include "wlan/wlanapi.h"
#include "wlan_profile_xml.h"

namespace {

// These count the tries after the first one: at most 11 lookups with 10 pauses of 500 ms, so
// CreateProfile2 can block for about 5 seconds before it gives up.
constexpr int kLookupRetries = 10;
constexpr DWORD kLookupPauseMs = 500;
constexpr DWORD kReasonTextUnits = 256;

// The real document holds the key: it is wiped when it goes.
class CWipedText {
public:
    // Callers should move the text in, since a copy would leave a second text with the key that
    // nothing here wipes.
    explicit CWipedText(std::u16string text) : text_(std::move(text)) {}
    // OPENSSL_cleanse is not optimised away, as a plain memset on a dying object may be. It counts
    // bytes, hence the factor: 100 units are 200 bytes.
    ~CWipedText() { OPENSSL_cleanse(text_.data(), text_.size() * sizeof(char16_t)); }
    CWipedText(const CWipedText&) = delete;
    CWipedText& operator=(const CWipedText&) = delete;
    const WCHAR* Get() const { return text_.c_str(); }

private:
    std::u16string text_;
};

// The HRESULT of a document that could not be built.
HRESULT BuildFailure(ProfileBuild result) {
    switch (result) {
    case ProfileBuild::Enterprise:
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    case ProfileBuild::NotRepresentable:
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    // Built would land here too, so this is to be called only after a build that did not succeed.
    default:
        return E_FAIL;
    }
}

}  // namespace

HRESULT CKrlNwProfileExporter::Make(ComPtr<CKrlNwProfileExporter>& object, Pause pause) {
    DWORD negotiated = 0;
    HANDLE client = nullptr;
    // The service requires somewhere to write the negotiated version, though nothing here reads
    // it.
    if (WlanOpenHandle(WLAN_CLIENT_VERSION, nullptr, &negotiated, &client) != ERROR_SUCCESS)
        return E_FAIL;
    object = Create(client, std::move(pause));
    if (!object) {
        // No object took over the handle, so no destructor will close it.
        WlanCloseHandle(client, nullptr);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

CKrlNwProfileExporter::CKrlNwProfileExporter(HANDLE client, Pause pause)
    : client_(client), pause_(std::move(pause)) {}

CKrlNwProfileExporter::~CKrlNwProfileExporter() {
    // The module's trace state outlives this object. Passing this as the owner drops the listener
    // only if it was set through this object; one set later through another object stays.
    NwForgetTraceListener(this);
    WlanCloseHandle(client_, nullptr);
}

void CKrlNwProfileExporter::SleepPause(DWORD milliseconds) {
    Sleep(milliseconds);
}

HRESULT CKrlNwProfileExporter::GetBuildVersion(LONG* major, LONG* minor, LONG* build,
                                               LONG* privat) {
    if (!major || !minor || !build || !privat)
        return E_POINTER;
    const std::u16string path = StoreModuleFileName();
    // The numbers are collected here first, so the caller's four variables stay untouched when the
    // version cannot be read.
    int parts[4] = {};
    if (path.empty() ||
        !GetFileBuildVersion(path.c_str(), &parts[0], &parts[1], &parts[2], &parts[3]))
        return E_FAIL;
    *major = parts[0];
    *minor = parts[1];
    *build = parts[2];
    *privat = parts[3];
    return S_OK;
}

HRESULT CKrlNwProfileExporter::SetTraceLevel(KrlTraceLevel traceLevel) {
    NwSetTraceLevel(traceLevel);
    return S_OK;
}

HRESULT CKrlNwProfileExporter::SetListener(IKrlProfileStoreListener* pListener) {
    // The owner recorded here is what the destructor later compares. A null listener clears the
    // current one, whichever object set it.
    NwSetTraceListener(pListener, this);
    return S_OK;
}

HRESULT CKrlNwProfileExporter::CreateProfile(IKrlAdapter* pAdapter, IKrlAttrList* pCredential) {
    return CreateProfileThroughInfo(this, pAdapter, pCredential);
}

HRESULT CKrlNwProfileExporter::RefreshConnection() {
    return E_NOTIMPL;
}

HRESULT CKrlNwProfileExporter::GetStoreName(BSTR* pName) {
    if (!pName)
        return E_POINTER;
    *pName = SysAllocString(u"Vista");
    return *pName ? S_OK : E_OUTOFMEMORY;
}

HRESULT CKrlNwProfileExporter::IsControllingAdapter(IKrlAdapter* pAdapter, BOOL* bControlling) {
    return IsControllingThroughInfo(this, pAdapter, bControlling);
}

HRESULT CKrlNwProfileExporter::GetCapabilities(IKrlAttrList** /*pCapabilities*/) {
    return S_OK;
}

// Writes interface_guid before the service is asked, so its value counts only when the result is
// true.
bool CKrlNwProfileExporter::FindWlanInterface(IKrlAdapterInfo2* info, GUID& interface_guid) {
    ComBstr text;
    info->get_GuidString(text.Put());
    // The getter's own result is not checked; a text that stayed null counts as not converted.
    const bool converted = text.Get() && SUCCEEDED(CLSIDFromString(text.Get(), &interface_guid));
    NwTrace(KrlTraceLevel_Warnings, u"Checking if NWIFI supports interface GUID: %s\n",
            text.Get() ? text.Get() : u"");
    if (!converted)
        return false;
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    if (WlanEnumInterfaces(client_, nullptr, &list) != ERROR_SUCCESS)
        return false;
    bool found = false;
    // The loop ends at the first match, and found keeps the answer once the list is freed.
    for (DWORD i = 0; i < list->dwNumberOfItems && !found; ++i)
        found = IsEqualGUID(list->InterfaceInfo[i].InterfaceGuid, interface_guid);
    WlanFreeMemory(list);
    if (found)
        NwTrace(KrlTraceLevel_Warnings, u"NWIFI supports interface GUID\n");
    return found;
}

bool CKrlNwProfileExporter::FindWlanInterfaceWithRetries(IKrlAdapterInfo2* info,
                                                         GUID& interface_guid) {
    // The first lookup comes before any pause, so an interface that is already there costs no
    // waiting.
    bool found = FindWlanInterface(info, interface_guid);
    for (int retry = 0; !found && retry < kLookupRetries; ++retry) {
        NwTrace(KrlTraceLevel_Warnings, u"Searching for wlan adapter GUID\n");
        pause_(kLookupPauseMs);
        found = FindWlanInterface(info, interface_guid);
    }
    return found;
}

HRESULT CKrlNwProfileExporter::IsControllingAdapter2(IKrlAdapterInfo* pAdapterInfo,
                                                     BOOL* bControlling) {
    // Information is checked before the answer pointer: when both are null the result is
    // E_INVALIDARG, not E_POINTER.
    ComPtr<IKrlAdapterInfo2> info = AdapterInfo2(pAdapterInfo);
    if (!info)
        return E_INVALIDARG;
    if (!bControlling)
        return E_POINTER;
    GUID interface_guid{};
    // A single lookup without retries, so this query does not wait for an interface to appear as
    // CreateProfile2 does.
    if (!FindWlanInterface(info.Get(), interface_guid)) {
        NwTrace(KrlTraceLevel_ErrorOnly, u"Unable to find wlan adapter GUID\n");
        return E_FAIL;
    }
    DWORD size = 0;
    PVOID data = nullptr;
    const DWORD error =
        WlanQueryInterface(client_, &interface_guid, wlan_intf_opcode_autoconf_enabled, nullptr,
                           &size, &data, nullptr);
    if (error != ERROR_SUCCESS) {
        NwTrace(KrlTraceLevel_ErrorOnly, u"WlanQueryInterface error: %i\n", error);
        return E_FAIL;
    }
    // The size is tested before the BOOL is read, and a shorter reply counts as not enabled. The
    // value must be taken before the memory is freed.
    const bool enabled = size >= sizeof(BOOL) && *static_cast<const BOOL*>(data) != FALSE;
    WlanFreeMemory(data);
    WriteControllingAnswer(bControlling, enabled);
    return S_OK;
}

HRESULT CKrlNwProfileExporter::CreateProfile2(IKrlAdapterInfo* pAdapterInfo,
                                              IKrlAttrList* pCredential) {
    ComPtr<IKrlAdapterInfo2> info = AdapterInfo2(pAdapterInfo);
    if (!info || !pCredential)
        return E_INVALIDARG;
    GUID interface_guid{};
    if (!FindWlanInterfaceWithRetries(info.Get(), interface_guid)) {
        NwTrace(KrlTraceLevel_ErrorOnly, u"Unable to find wlan adapter GUID\n");
        return E_FAIL;
    }
    return StoreProfile(interface_guid, pCredential);
}

HRESULT CKrlNwProfileExporter::StoreProfile(const GUID& interface_guid, IKrlAttrList* credential) {
    ProfileDocument real = BuildWlanProfileXml(credential, ProfileKey::Real);
    // Wrapped before the result is checked, so the text of a failed build is wiped as well, on
    // every way out.
    const CWipedText document(std::move(real.text));
    if (real.result != ProfileBuild::Built) {
        NwTrace(KrlTraceLevel_ErrorOnly, u"Error creating WLAN profile\n");
        return BuildFailure(real.result);
    }
    // The document is built a second time with the key masked because the trace line reaches a
    // listener; the real text must not go into a trace call.
    const ProfileDocument masked = BuildWlanProfileXml(credential, ProfileKey::Masked);
    NwTrace(KrlTraceLevel_Debug, u"WLAN profile created:\n%s", masked.text.c_str());
    DWORD reason = WLAN_REASON_CODE_SUCCESS;
    // TRUE lets the service replace a profile of the same name, so storing a credential again does
    // not fail as a duplicate.
    const DWORD error = WlanSetProfile(client_, &interface_guid, 0, document.Get(), nullptr, TRUE,
                                       nullptr, &reason);
    if (error != ERROR_SUCCESS) {
        WCHAR reason_text[kReasonTextUnits] = {};
        // The reason tells which part of the profile was refused, which the error code alone does
        // not.
        WlanReasonCodeToString(reason, kReasonTextUnits, reason_text, nullptr);
        NwTrace(KrlTraceLevel_ErrorOnly,
                u"WlanSetProfile failed, error: %i, reason code: %i, rc str: %s\n", error, reason,
                reason_text);
        return E_FAIL;
    }
    NwTrace(KrlTraceLevel_Normal, u"Successfully created WLAN profile\n");
    NwTrace(KrlTraceLevel_Normal, u"Start scan\n");
    // The profile is already stored at this point, so a scan that cannot start is traced but does
    // not change the result.
    if (DWORD scan = WlanScan(client_, &interface_guid, nullptr, nullptr, nullptr);
        scan != ERROR_SUCCESS)
        NwTrace(KrlTraceLevel_ErrorOnly, u"WlanScan failed, error: %i\n", scan);
    return S_OK;
}
