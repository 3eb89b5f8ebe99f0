/*
 * Stores a wireless credential as a profile in the client library and makes it the active profile
 * of the caller's adapter. CreateProfile2 loads the library and hands its root to StoreInLibrary,
 * which converts and validates a record, then writes it through WriteProfile and selects it
 * through Activate. Each step runs only if the one before succeeded, and each failure maps to a
 * kTqz code. Progress and errors go through Trace to the listener, filtered by the level; both are
 * state that the setters change.
 */
#include "tqz_profile_exporter.h"

#include <cstdarg>
#include <memory>
#include <optional>

#include "com/safearray.h"
#include "com/variant.h"
#include "credential_conversion.h"
#include "runtime/version_helpers.h"
#include "service_state.h"
#include "storebase/store_calls.h"
#include "storebase/store_module.h"
#include "storebase/store_trace.h"
#include "win32/text.h"

namespace {

constexpr uint32_t kLibraryVersion = 0x20000;
constexpr WCHAR kNamePrefix[] = u"Profile";
constexpr WCHAR kServiceName[] = u"ZVS";
constexpr WCHAR kProfileSource[] = u"Kestrelio";
constexpr int kNewProfileFlags = 1;

// The library's root and its adapters are released by their users.
template <class Object>
struct LibraryRelease {
    void operator()(Object* object) const { object->Release(); }
};
using LibraryRoot = std::unique_ptr<Clientcore, LibraryRelease<Clientcore>>;
using LibraryAdapter = std::unique_ptr<WcAdapter, LibraryRelease<WcAdapter>>;

// The MAC address of the caller's adapter, from its information.
std::optional<WuMacAddress> CallerMac(IKrlAdapterInfo* info) {
    ComVariant value;
    // The variant must hold exactly an array of bytes; any other type counts as no address.
    if (FAILED(info->get_MacAddress(value.Ptr())) || value.Get().vt != (VT_ARRAY | VT_UI1))
        return std::nullopt;
    SAFEARRAY* bytes = value.Get().parray;
    // These starting values describe an empty array, so if neither bound can be read the length is
    // -1 - 0 + 1 = 0 and the check below rejects it.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(bytes, 1, &lower);
    SafeArrayGetUBound(bytes, 1, &upper);
    std::array<uint8_t, 6> mac{};
    if (upper - lower + 1 != static_cast<LONG>(mac.size()))
        return std::nullopt;
    for (LONG i = 0; i < static_cast<LONG>(mac.size()); ++i) {
        // A SAFEARRAY need not start at 0: with bounds 1 to 6, elements 1 to 6 go to mac[0] to
        // mac[5].
        const LONG index = lower + i;
        SafeArrayGetElement(bytes, &index, &mac[static_cast<size_t>(i)]);
    }
    return WuMacAddress(mac);
}

// The library's adapter with the caller's MAC address; the others it handed out are released.
LibraryAdapter FindAdapter(WcAdapterManager* adapters, const std::optional<WuMacAddress>& mac) {
    int count = 0;
    // Without the caller's address there is nothing to match, so the library is not even asked for
    // its count.
    if (!mac || adapters->GetAdapterCount(&count) != WC_STATUS_SUCCESS)
        return nullptr;
    for (int index = 0; index < count; ++index) {
        WcAdapter* raw = nullptr;
        // One adapter that cannot be fetched does not end the search; the next index is tried.
        if (adapters->GetAdapter(index, &raw) != WC_STATUS_SUCCESS || !raw)
            continue;
        // Takes ownership before the address is compared, so an adapter that does not match is
        // released at the end of its pass and the matching one moves out to the caller.
        LibraryAdapter adapter(raw);
        WuMacAddress address;
        if (adapter->GetMacAddress(&address) == WC_STATUS_SUCCESS && address == *mac)
            return adapter;
    }
    return nullptr;
}

}  // namespace

void CWcTqzProfileExporter::Trace(int level, const WCHAR* format, ...) {
    // A message passes when its level is at most level_: with level_ 1, a level 1 message is sent
    // and a level 2 message is dropped.
    if (level_ < level)
        return;
    va_list args;
    va_start(args, format);
    const std::u16string line = ComposeStoreTraceLine(u"", level, format, args);
    va_end(args);
    // Without a listener the line is composed and then discarded, so tracing works before
    // SetListener is called.
    if (listener_)
        DeliverStoreTraceLine(listener_.Get(), line);
}

// Reads the version from the module's own file on each call; false means that the path or its
// version information could not be had.
bool CWcTqzProfileExporter::GetModuleBuildVersion(int (&parts)[4]) {
    Trace(KrlTraceLevel_Normal, u"CWcTqzProfileExporter::GetModuleBuildVersion.\n");
    const std::u16string path = StoreModuleFileName();
    if (path.empty() ||
        !GetFileBuildVersion(path.c_str(), &parts[0], &parts[1], &parts[2], &parts[3])) {
        Trace(KrlTraceLevel_ErrorOnly, u"CWcTqzProfileExporter::GetModuleBuildVersion failed.\n");
        return false;
    }
    return true;
}

HRESULT CWcTqzProfileExporter::GetBuildVersion(LONG* major, LONG* minor, LONG* build,
                                               LONG* privat) {
    if (!major || !minor || !build || !privat)
        return E_POINTER;
    // The version is collected here first, so the caller's four values stay untouched when reading
    // it fails.
    int parts[4] = {};
    if (!GetModuleBuildVersion(parts)) {
        Trace(KrlTraceLevel_ErrorOnly, u"Failed to get build info.\n");
        return E_FAIL;
    }
    Trace(KrlTraceLevel_Normal, u"TqzProfileExporter Build Version: %i.%i.%i.%i.\n", parts[0],
          parts[1], parts[2], parts[3]);
    *major = parts[0];
    *minor = parts[1];
    *build = parts[2];
    *privat = parts[3];
    return S_OK;
}

HRESULT CWcTqzProfileExporter::SetTraceLevel(KrlTraceLevel traceLevel) {
    level_ = traceLevel;
    return S_OK;
}

HRESULT CWcTqzProfileExporter::SetListener(IKrlProfileStoreListener* pListener) {
    // Replaces the earlier listener; passing null turns delivery off.
    listener_ = ComPtr<IKrlProfileStoreListener>(pListener);
    return S_OK;
}

HRESULT CWcTqzProfileExporter::CreateProfile(IKrlAdapter* pAdapter, IKrlAttrList* pCredential) {
    return CreateProfileThroughInfo(this, pAdapter, pCredential);
}

HRESULT CWcTqzProfileExporter::RefreshConnection() {
    return E_NOTIMPL;
}

// The caller owns the returned string and frees it with SysFreeString.
HRESULT CWcTqzProfileExporter::GetStoreName(BSTR* pName) {
    if (!pName)
        return E_POINTER;
    *pName = SysAllocString(u"TQZ");
    return *pName ? S_OK : E_OUTOFMEMORY;
}

HRESULT CWcTqzProfileExporter::IsControllingAdapter(IKrlAdapter* pAdapter, BOOL* bControlling) {
    return IsControllingThroughInfo(this, pAdapter, bControlling);
}

HRESULT CWcTqzProfileExporter::GetCapabilities(IKrlAttrList** /*pCapabilities*/) {
    return S_OK;
}

HRESULT CWcTqzProfileExporter::IsControllingAdapter2(IKrlAdapterInfo* pAdapterInfo,
                                                     BOOL* bControlling) {
    Trace(KrlTraceLevel_Normal, u"CWcTqzProfileExporter::IsControllingAdapter2.\n");
    // The adapter information is checked before the output pointer, so a call with both invalid
    // returns E_INVALIDARG, not E_POINTER.
    if (!AdapterInfo2(pAdapterInfo))
        return E_INVALIDARG;
    if (!bControlling)
        return E_POINTER;
    // The answer depends on the service alone: the adapter information must be valid but is not
    // otherwise consulted, so the result is the same for each adapter.
    const bool running = IsServiceRunning(kServiceName);
    Trace(KrlTraceLevel_Normal,
          running ? u"ZVS Service is running.\n" : u"ZVS Service is not running.\n");
    WriteControllingAnswer(bControlling, running);
    return S_OK;
}

HRESULT CWcTqzProfileExporter::CreateProfile2(IKrlAdapterInfo* pAdapterInfo,
                                              IKrlAttrList* pCredential) {
    // The information object must also offer IKrlAdapterInfo2; one that does not is refused like a
    // null argument.
    ComPtr<IKrlAdapterInfo2> info = AdapterInfo2(pAdapterInfo);
    if (!info || !pCredential)
        return E_INVALIDARG;
    // Holds the library until this function returns, after StoreInLibrary has finished with the
    // managers and profiles obtained from it.
    const LibraryRoot root(WcLoadAPI2(kLibraryVersion, nullptr));
    if (!root) {
        Trace(KrlTraceLevel_ErrorOnly, u"Unable to load CLIENTCORE\n");
        return kTqzLibraryFailed;
    }
    const HRESULT result = StoreInLibrary(root.get(), info.Get(), pCredential);
    if (SUCCEEDED(result))
        Trace(KrlTraceLevel_Normal, u"Completed successfully\n");
    return result;
}

// Everything the library handed out but the root and the adapter lives as long as the root.
HRESULT CWcTqzProfileExporter::StoreInLibrary(Clientcore* root, IKrlAdapterInfo2* info,
                                              IKrlAttrList* credential) {
    WcProfileManager* profiles = root->GetProfileManager(0);
    if (!profiles) {
        Trace(KrlTraceLevel_ErrorOnly, u"Unable to get Profile Manager\n");
        return kTqzLibraryFailed;
    }
    // A null adapter manager is not refused here but in Activate, by which time the profile has
    // been written.
    WcAdapterManager* adapters = root->GetAdapterManager(0);
    WcProfileData record;
    // The defaults must come before the conversion, which overwrites only some fields and leaves
    // the rest as the library set them.
    profiles->GetDefaultProfileData(&record);
    Trace(KrlTraceLevel_Normal, u"Default data set to profile\n");
    if (!ConvertCredential(credential, record)) {
        Trace(KrlTraceLevel_ErrorOnly, u"SetProfileData failed.\n");
        return kTqzConversionFailed;
    }
    // SSID "Home" gives "Profile - Home". WriteProfile looks profiles up by this name, so a second
    // credential for the same SSID updates the existing profile. The name must be set before
    // validation and before the comparison with the stored data.
    record.name = FormatWide(u"%s - %s", kNamePrefix, record.ssids[0].c_str());
    Trace(KrlTraceLevel_Normal, u"Profile name : %s\n", record.name.c_str());
    // Validation comes before the first write, so a rejected record leaves the stored profiles as
    // they were.
    if (profiles->ValidateProfileData(record, 0) != WC_STATUS_SUCCESS) {
        Trace(KrlTraceLevel_ErrorOnly, u"Validation of profile data failed.\n");
        return kTqzValidationFailed;
    }
    Trace(KrlTraceLevel_Normal, u"Profile data is valid\n");
    WcProfile* profile = nullptr;
    if (HRESULT written = WriteProfile(profiles, record, &profile); FAILED(written))
        return written;
    // A failure here does not undo WriteProfile: the profile stays stored, and the caller gets the
    // activation error.
    if (HRESULT activated = Activate(adapters, info, profile); FAILED(activated))
        return activated;
    profiles->SetProfileSource(kProfileSource);
    return S_OK;
}

// Leaves in *profile the profile that now holds the record, whether found unchanged, updated or
// newly created, ready for Activate. A failed SetData returns an error even though *profile is
// set.
HRESULT CWcTqzProfileExporter::WriteProfile(WcProfileManager* profiles, const WcProfileData& record,
                                            WcProfile** profile) {
    // Success with a null profile counts as not found and leads to creation.
    if (profiles->GetProfileByName(profile, record.name) == WC_STATUS_SUCCESS && *profile) {
        WcProfileData stored;
        // Equal data skips the write but still returns S_OK, so the existing profile is activated
        // again. If the stored data cannot be read, the record is simply written over it.
        if ((*profile)->GetData(&stored) == WC_STATUS_SUCCESS && stored == record) {
            Trace(KrlTraceLevel_Normal, u"The duplicate profile found.\n");
            return S_OK;
        }
        if ((*profile)->SetData(record) != WC_STATUS_SUCCESS) {
            Trace(KrlTraceLevel_ErrorOnly, u"Unable to set data into profile.\n");
            return kTqzSetDataFailed;
        }
        Trace(KrlTraceLevel_Normal, u"Modified the existing profile.\n");
        return S_OK;
    }
    *profile = nullptr;
    if (profiles->CreateProfile(profile, kNewProfileFlags) != WC_STATUS_SUCCESS || !*profile) {
        Trace(KrlTraceLevel_ErrorOnly, u"Unable to create profile.\n");
        return kTqzSetDataFailed;
    }
    // The new profile gets its name along with the other data here, since CreateProfile receives
    // only flags.
    if ((*profile)->SetData(record) != WC_STATUS_SUCCESS) {
        Trace(KrlTraceLevel_ErrorOnly, u"Unable to set data into profile.\n");
        return kTqzSetDataFailed;
    }
    Trace(KrlTraceLevel_Normal, u"data set into profile\n");
    return S_OK;
}

// Goes from the caller's MAC address to the library's adapter, then to its configuration, where
// the active profile is set. Every failure on the way returns the same code, so only the trace
// line tells which step failed.
HRESULT CWcTqzProfileExporter::Activate(WcAdapterManager* adapters, IKrlAdapterInfo2* info,
                                        WcProfile* profile) {
    if (!adapters) {
        Trace(KrlTraceLevel_ErrorOnly, u"Unable to activate profile.\n");
        return kTqzActivationFailed;
    }
    // An unreadable MAC address and one that no library adapter has both end as a null adapter.
    const LibraryAdapter adapter = FindAdapter(adapters, CallerMac(info));
    if (!adapter) {
        Trace(KrlTraceLevel_ErrorOnly, u"Unable to get adapter.\n");
        return kTqzActivationFailed;
    }
    WcAdapterConfig* config = nullptr;
    if (adapter->GetAdapterConfig(&config, 0) != WC_STATUS_SUCCESS || !config) {
        Trace(KrlTraceLevel_ErrorOnly, u"Unable to get adapter config.\n");
        return kTqzActivationFailed;
    }
    if (config->SetActiveProfile(profile, 0) != WC_STATUS_SUCCESS) {
        Trace(KrlTraceLevel_ErrorOnly, u"Unable to activate profile.\n");
        return kTqzActivationFailed;
    }
    return S_OK;
}
